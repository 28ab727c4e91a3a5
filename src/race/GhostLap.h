// GhostLap: one lap of the time trial kept so that it can be driven again,
// step for step: the player's car as the lap began, the player's inputs at
// each of its steps, its time and the times at which it passed each gate.
// A car of the same model restored to `start` and fed `inputs` drives the
// same lap bit for bit (Car::State).
//
// The fastest lap of a track with a car is kept in the player's data
// directory as "tracks/TRACK/ghost-CAR.tag", a tag file of its own:
//   tag 0 header, 8 little-endian 32-bit words: the format version, the lap
//         time (ms), the steps of the lap, the check of the data it was made
//         with (dataCheck), the times at gates 1, 2, 3 (ms from the lap's
//         start) and a word kept 0
//   tag 1 the track's name, tag 2 the car's name (their bytes, no terminator)
//   tag 3 the start state: StateWords signed 32-bit words (packState), in
//         the order of CarState::forEachField
//   tag 4 the inputs: a packed StepLog (steps from 0, the lap's first step)
//   tag 5 the CRC-32 of every byte before it (the last tag)
// Every tag appears once. A file of another version, track, car or check,
// or one that is damaged anywhere, is refused whole: a ghost may come from
// another player, and a changed byte could otherwise drive another lap.
// Laps of version 1 (before the check) are the player's own and still read;
// the next faster lap replaces them with a checked file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Car.h"
#include "RaceStep.h"
#include "StepLog.h"

class WriteTagFile;

class GhostLap {
public:
  static constexpr uint32_t Version = 2;
  static constexpr uint32_t UncheckedVersion = 1;
  enum Tags { TagHeader = 0, TagTrack = 1, TagCar = 2, TagStart = 3, TagInputs = 4, TagCheck = 5 };
  static constexpr int HeaderWords = 8;
  static constexpr int StateWords = 38;
  // The longest lap kept: ten minutes of steps, and a lap time to match.
  static constexpr uint32_t MaxSteps = uint32_t(RaceStepsPerSecond) * 600;
  static constexpr int MaxLapTime = 600 * 1000;
  // Far above the largest lap file (a change every step of the longest lap).
  static constexpr uint64_t MaxFileBytes = 1u << 20;
  static constexpr int GateCount = 4;

  Car::State start{};
  StepLog inputs;
  uint32_t steps = 0;  // steps the lap took
  int lapTime = -1;    // ms; -1: no lap
  // ms from the lap's start to passing each gate; gateTime[0] is the lap time.
  int gateTime[GateCount] = {-1, -1, -1, -1};

  bool valid() const { return lapTime >= 0 && steps > 0; }
  void clear() { *this = GhostLap(); }

  // The state as words, and back; false for a state no race could reach
  // (a flag that is not 0 or 1, the car off the map, a gate that does not
  // exist...).
  static void packState(const Car::State& s, int32_t* words);
  static bool unpackState(const int32_t* words, Car::State& s);

  // A check of what the lap depends on: the car's acceleration profile and
  // the bytes of the track's file (none when it cannot be read).
  static uint32_t dataCheck(const Car& car, const char* trackFile);

  // The file's tags; false when a tag could not be written.
  bool write(WriteTagFile& file, const std::string& track, const std::string& car, uint32_t check) const;
  // Reads `path`, which must hold a lap of `track` with `car` made with
  // `check`. False when it is missing (quietly) or refused; a refused file
  // is named on standard error with the reason. The lap is left empty then.
  bool read(const char* path, const std::string& track, const std::string& car, uint32_t check);
  // The same from the file's bytes; `why` says what was wrong.
  bool readBytes(const std::vector<unsigned char>& bytes, const std::string& track, const std::string& car,
                 uint32_t check, const char*& why);
  // The tags of a file whose check (if it has one) held; `checked` says
  // whether it had one, which its version must agree with.
  bool readTags(class TagFile& file, bool checked, const std::string& track, const std::string& car,
                uint32_t check, const char*& why);
};
