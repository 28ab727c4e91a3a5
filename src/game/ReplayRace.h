// ReplayRace: a recorded race run again on an environment's cars. The owner
// makes the cars named by the record, in its order, into env->getCars() (the
// game through its own car list, the race tool through its own); begin()
// then seats the drivers and puts the field on the grid as the game does,
// and every step() runs one step of the race as it was run: the clock held
// where the record saw it, the pause shifts applied where they were, the
// player's controls as they were.
//
// While it runs it keeps a snapshot of the whole race every two seconds (on
// records of over half an hour, often enough for MaxSnapshots in all), so
// that a jump back (seek) restores the nearest one before it and runs on
// from there instead of running the race again from the grid.
//
// Also what checks a record against the installed game, and the hash of a
// race's state that the race tool prints and the tests compare.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Replay.h"
#include "Car.h"
#include "Set.h"
#include "StepLog.h"

class Environment;
namespace Game {
class Framework;
}

class ReplayRace {
public:
  // The running game's version, as a record stores it.
  static const char* gameVersion();

  // CRC-32 of the installed files a race depends on beyond its code: the
  // track's map and each car's profile (0 for a file that is missing).
  static uint32_t trackCheck(Game::Framework* framework, const std::string& track);
  static uint32_t carCheck(Game::Framework* framework, const std::string& car);
  // Fills the record's checks and version from what is installed.
  static void sign(Game::Framework* framework, Replay& replay);
  // Whether the record can run on what is installed; false with a message
  // for the player in error.
  static bool matchesInstalled(Game::Framework* framework, const Replay& replay, std::string& error);

  ReplayRace(Environment* env, const Replay& replay);

  // The cars must be in env->getCars() in record order. Leaves the clock held.
  void begin();
  // One step; nothing once the record is played out.
  void step();
  // On to step `target` (the record's end at most), from the last snapshot
  // at or before it when the race stands past it or the snapshot is nearer:
  // the race then stands exactly as run from the grid. The cars must be
  // those begin() seated.
  void seek(uint32_t target);
  static constexpr uint32_t SnapshotSteps = 256;
  static constexpr uint32_t MaxSnapshots = 1024;
  // The steps from one snapshot to the next for this record: what a seek
  // runs at most (900 for the longest record read).
  uint32_t getSnapshotSteps() const { return snapshotSteps; }
  uint32_t getStep() const { return at.stepCount; }
  bool atEnd() const { return at.stepCount >= replay.steps; }
  // Hands the clock back to the host.
  void end();

  // The state of a race's cars after `steps` steps: positions, motion,
  // controls, laps, times, energy and rank of every car in pool order.
  static uint64_t stateHash(Set<Car*>& cars, int64_t steps);

private:
  Environment* env;
  const Replay& replay;
  // Where the replay stands between two steps, besides the cars.
  struct Position {
    explicit Position(const Replay& r) : inputs(r.inputs), clock(r.clock), pauses(r.pauses) {}
    uint32_t stepCount = 0;
    uint32_t pauseTotal = 0;
    StepLog::Cursor inputs, clock, pauses;
  };
  Position at;
  uint32_t snapshotSteps = SnapshotSteps;
  // snapshots[k] stands at step k * snapshotSteps; the cars' states of
  // snapshot k are carStates[k * cars ..]. Both are reserved for the whole
  // record by begin(), so the steps allocate nothing.
  std::vector<Position> snapshots;
  std::vector<Car::State> carStates;
  int snapshotCars = 0;

  void takeSnapshot();
  void restoreSnapshot(size_t k);
};
