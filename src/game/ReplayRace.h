// ReplayRace: a recorded race run again on an environment's cars. The owner
// makes the cars named by the record, in its order, into env->carPool (the
// game through its own car list, the race tool through its own); begin()
// then seats the drivers and puts the field on the grid as the game does,
// and every step() runs one step of the race as it was run: the clock held
// where the record saw it, the pause shifts applied where they were, the
// player's controls as they were.
//
// Also what checks a record against the installed game, and the hash of a
// race's state that the race tool prints and the tests compare.
#pragma once

#include <cstdint>
#include <string>

#include "Replay.h"
#include "Set.h"
#include "StepLog.h"

class Car;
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

  // The cars must be in env->carPool in record order. Leaves the clock held.
  void begin();
  // One step; nothing once the record is played out.
  void step();
  uint32_t getStep() const { return stepCount; }
  bool atEnd() const { return stepCount >= replay.steps; }
  // Hands the clock back to the host.
  void end();

  // The state of a race's cars after `steps` steps: positions, motion,
  // controls, laps, times, energy and rank of every car in pool order.
  static uint64_t stateHash(Set<Car*>& cars, int64_t steps);

private:
  Environment* env;
  const Replay& replay;
  uint32_t stepCount = 0;
  uint32_t pauseTotal = 0;
  StepLog::Cursor inputs, clock, pauses;
};
