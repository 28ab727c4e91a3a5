// Replay: everything it takes to run a race again bit for bit, and its file.
//
// A race is its field (the track, the cars in pool order with the player's
// first, the computer drivers drawn from one seed at one difficulty, the
// laps), the player's controls at every step, and the host's clock the race
// read its lap and race times from: the clock at every step, the clock its
// timers started at, and the shifts that took the race menu's pauses out of
// them. The physics depends on steps only; the clock only on the times.
//
// Clock values are kept in milliseconds relative to `clockBase` (the clock
// when the countdown began), wrapping at 2^32 like the clock itself, so that
// the per-step log stays short. `pauses` holds the sum of every pause shift so
// far, from the step before which it was applied.
//
// The file is a tag file:
//   0 header   FormatVersion, steps, driverSeed, difficulty, laps, clockBase,
//              startClock (relative), started (0/1), trackCheck, car count:
//              ten little-endian 32-bit words
//   1 version  the game's version, text
//   2 track    the track's name
//   3 cars     each car's name followed by a zero byte
//   4 checks   a 32-bit CRC of each car's installed profile, in car order
//   5 inputs   the player's controls per step (StepLog, packed)
//   6 clock    the clock per step (StepLog, packed)
//   7 pauses   the pause shifts (StepLog, packed)
//   8 check    the CRC-32 of every byte before this tag (the last tag)
// A file that lacks a tag, holds one twice, or whose figures do not fit
// together is refused whole; so is one in which any byte changed: a shared
// replay comes from someone else, and the check over the whole file is what
// tells a damaged one from a race that merely looks different.
//
// Files of version 1 (before the check) are still read as they were, since
// they are the player's own; a version-2 header without its check, or a
// version-1 file with one, is damage.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "MeshSet.h"
#include "RaceStep.h"
#include "StepLog.h"

class WriteTagFile;

struct Replay {
  static constexpr uint32_t FormatVersion = 2;
  // The version before the check; still read.
  static constexpr uint32_t UncheckedVersion = 1;
  // What the game can make, with a margin: a five-lap race takes three to
  // five minutes, ten minutes is twice that and more (a longer race is not
  // saved, see saveReplay), and the field is at most what a race draws.
  // The race tool runs a whole record in seconds at these limits; at the
  // old ones (64 cars, two hours) it took minutes.
  static constexpr uint32_t MaxMinutes = 10;
  static constexpr uint32_t MaxSteps = MaxMinutes * 60u * uint32_t(RaceStepsPerSecond);
  static constexpr int MaxCars = MeshSet::MaxSorted;
  static constexpr int MaxLaps = 1000;
  static constexpr uint64_t MaxFileBytes = 8u << 20;
  static constexpr size_t MaxVersionLength = 31;

  std::string gameVersion;
  std::string track;
  std::vector<std::string> cars;  // pool order, the player's first
  uint32_t driverSeed = 0;        // the first computer driver's seed
  int difficulty = 0;             // Car::Difficulty
  int laps = 5;
  uint32_t trackCheck = 0;             // CRC-32 of the track's map file
  std::vector<uint32_t> carChecks;     // CRC-32 of each car's profile
  uint32_t clockBase = 0;
  bool started = false;      // the timers were started (the countdown ran out)
  uint32_t startClock = 0;   // relative to clockBase
  StepLog inputs;            // Car::packInputs of the player's car
  StepLog clock;             // relative to clockBase
  StepLog pauses;            // the sum of the pause shifts so far
  uint32_t steps = 0;        // steps run since the start

  // The clock of `step` as the race read it.
  uint32_t clockAt(uint32_t step) const { return clockBase + clock.at(step); }

  // Writes the tags; false when a write failed.
  bool write(WriteTagFile& file) const;
  // Reads path into out; false with the reason in error (out then holds
  // nothing to trust).
  static bool read(const char* path, Replay& out, std::string& error);
};
