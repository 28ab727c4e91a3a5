// RaceRunner: a whole race without a window, as fast as it runs. It loads a
// track and cars from a data directory through RaceFramework, puts the cars
// on the grid, starts the race and runs fixed steps of 1/128 second, every
// car updated in pool order as the game does, until every car has finished
// or the step limit is reached. All cars are computer-driven, or the first
// follows a recorded input file or is driven by the scripted pilot (as the
// player's car: borders drain its energy and it can be wrecked).
//
// Input file: text, one change of the first car's inputs a line,
//   STEP THRUST BRAKE STEERING
// (step counted from the start of the race, thrust and brake 0 or 1,
// steering -1, 0 or 1), steps not decreasing; the inputs hold until the next
// line. Blank lines and lines starting with '#' are skipped.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Car.h"
#include "Environment.h"
#include "RaceFramework.h"
#include "Replay.h"
#include "ReplayRace.h"
#include "ScriptedPilot.h"
#include "engine/Video.h"

class Car;

class RaceRunner {
public:
  struct Options {
    std::string dataDirectory;
    std::string track;
    int cars = 8;
    int laps = 5;
    uint32_t seed = 0;
    int64_t steps = -1;  // limit; -1 gives laps x 2 minutes of race time
    std::string inputs;  // empty: every car is computer-driven
    bool pilot = false;  // the scripted pilot drives the first car
    ScriptedPilot::Style pilotStyle = ScriptedPilot::Careful;
    std::string firstCar;  // the first car's model; empty: picked by the seed like the others
    std::string trace;   // a file for every car's state every traceEvery steps
    int traceEvery = 128;
    // The computer drivers' difficulty (Car::Difficulty), each driver drawn
    // from the seed; -1: every car has the plain driver.
    int difficulty = Car::Normal;
    // A saved replay to run instead of a race made from the options above:
    // its own track, field and player's controls, to its last step.
    std::string replay;
  };

  struct InputChange {
    int64_t step;
    bool thrust, brake;
    int steering;
  };

  struct CarStats {
    std::string name;
    int64_t lastGateStep = 0;  // step at which the car last passed a gate
    int lastGate = 0;
    bool stuck = false;        // no gate passed for 30 s of race time before finishing
  };

  // A car that passes no gate for this many steps (30 s) is stuck.
  static constexpr int64_t StuckSteps = 30 * 128;

  explicit RaceRunner(const Options& options);
  ~RaceRunner();

  // Loads the track, the cars and the inputs; false with a message on error.
  bool setUp(std::string& error);
  // One fixed step of every car; the clock moves on by one tick.
  void step();
  // Steps until every car has finished or the limit is reached; true when
  // every car finished.
  bool run();
  bool allFinished() const;

  uint64_t stateHash() const;
  // The player's car (the first) was driven by inputs or the pilot.
  bool hasPlayer() const { return !inputs.empty() || options.pilot; }
  // One line per car and the hash line, as the tool prints them.
  std::string report() const;

  static bool parseInputs(const std::string& text, std::vector<InputChange>& out, std::string& error);

  int64_t getStep() const { return stepCount; }
  int64_t getStepLimit() const { return stepLimit; }
  Environment* getEnvironment() { return env.get(); }
  // The replay being run (Options::replay), or null.
  ReplayRace* getReplayRace() { return replayRace.get(); }
  Car* getCar(int i) const { return cars[i].get(); }
  int getCarCount() const { return static_cast<int>(cars.size()); }
  const CarStats& getStats(int i) const { return stats[i]; }

private:
  Options options;
  RaceFramework framework;
  Game::PixelFormat format;
  Game::Surface screen;
  // The cars hang in the environment's world: declared after it, they go first.
  std::unique_ptr<Environment> env;
  std::vector<std::unique_ptr<Car>> cars;
  std::vector<CarStats> stats;
  std::vector<InputChange> inputs;
  size_t nextInput;
  int64_t stepCount;
  int64_t stepLimit;

  Replay replay;
  std::unique_ptr<ReplayRace> replayRace;

  ScriptedPilot pilot;
  FILE* traceFile;

  // The subdirectories of the data directory's folder the game's menus list.
  std::vector<std::string> listed(const char* folder) const;
  bool setUpReplay(std::string& error);
  void writeTrace();
};
