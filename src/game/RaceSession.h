// RaceSession: what the engine keeps of the race under way, from its loading
// to its results: the cars, the record kept as it runs, the clocks of its
// countdown and pauses, and the player's result.
#pragma once

#include <cstdint>

#include "Replay.h"
#include "Set.h"
#include "StepLog.h"

class Car;

struct RaceSession {
  // The player's race as it stood on crossing the finish line. After the
  // finish the computer drives the player's car on, and its later laps are
  // not the player's: the results show these times, the records are judged
  // on them and they are what is saved.
  struct Result {
    bool finished = false;  // taken for the race under way
    int bestLap = -1;       // ms, of the laps the player drove; -1: none
    int raceTime = -1;      // ms; -1: none
    int rank = 0;
    bool lapRecord = false;    // the best lap beats the track's (decided on
    bool totalRecord = false;  // entering the results); likewise the race
    bool announced = false;    // the results jingle has been asked for
    int jingleSteps = 0;       // race steps the results have run since
    // The computer drove the player's car (R) at some moment before the
    // finish: the race time is no record and counts for no championship
    // best result.
    bool selfDriven = false;
  };

  // Which laps the player drove. A lap in which the computer drove the
  // player's car at any step is not the player's: it sets no record and
  // becomes no ghost; a race with such a lap sets no race record and no
  // championship best result.
  struct OwnLaps {
    bool lapSelfDriven = false;   // the lap under way, so far
    bool raceSelfDriven = false;  // the race so far
    int bestLap = -1;             // ms, the best lap the player drove; -1: none
    int lapsBefore = 0;           // the player's laps and lap start before this step
    int lapStartBefore = 0;
  };

  bool loaded = false;
  // The race's cars, player first, owned here and nowhere else; the
  // environment's car list holds the same cars for the race code.
  OwningSet<Car*> cars;
  // The countdown's clock, and the clock when the race menu paused it.
  int countDown = 0;
  int suspendTime = 0;
  // The race's own record, kept from its first step: the steps run since the
  // start (the countdown's do not count) and the player's controls at each,
  // taken before the cars move (Car::packInputs); the race menu's pauses in
  // all, in ms.
  uint32_t step = 0;
  StepLog playerInputs;
  Replay record;
  uint32_t pauseTotal = 0;
  Result result;
  OwnLaps ownLaps;
  // The player's result beats the track's records.
  bool madeRecord = false;
};
