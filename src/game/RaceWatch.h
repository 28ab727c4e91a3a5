// RaceWatch: looks at every car after every step of a race and notes what no
// car may ever do: move more than one cell in a step, leave the map, pass the
// line of its next gate without the gate counting it, or (a computer-driven
// car) have its centre over the grass. The end of a race cannot show these:
// a car pulled back to the road or counted a lap later finishes all the same.
// It watches any field of cars on a track: the game's own check of an edited
// track, and the tools' races through a runner (getEnvironment, getCar,
// getCarCount, getStep, step, allFinished, getStepLimit).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Environment.h"
#include "FixedPointVector.h"

class Car;
class Track;

class RaceWatch {
public:
  enum Kind { TooFar, OffMap, OffRoad, GateUncounted, KindCount };

  struct Fault {
    Kind kind;
    int car;
    int64_t step;
    int cellX, cellY;  // the track file's cell coordinates
  };

  // The cars as they stand now on `track`; `step` tells the race's step.
  RaceWatch(Track* track, std::vector<Car*> cars, std::function<int64_t()> step);
  template <class Runner>
  explicit RaceWatch(Runner& runner)
      : RaceWatch(runner.getEnvironment()->getTrack(), carsOf(runner), [&runner] { return runner.getStep(); }) {}

  // After each step of the runner.
  void look();
  // The first fault of each kind for each car, in the order seen.
  const std::vector<Fault>& getFaults() const { return faults; }
  // One line: "car 3 at step 812 near cell 40,77: left the road".
  static std::string describe(const Fault& fault);
  // Every fault of `kind`, a line each; empty for none.
  std::string report(Kind kind) const;

  // Steps and then looks, until every car finished or the runner's limit;
  // true when every car finished.
  template <class Runner>
  static bool run(Runner& runner, RaceWatch& watch) {
    while (!runner.allFinished() && runner.getStep() < runner.getStepLimit()) {
      runner.step();
      watch.look();
    }
    return runner.allFinished();
  }

private:
  struct Seen {
    Vector origin;  // world units
    Vector carOrigin;  // the car's own units, finer: the step's length in them
    int gate;
  };
  struct Crossing {
    int gate = -1;  // the gate the car had when it crossed the next one's line; -1 none
    int64_t step = 0;
    Vector at;
  };
  Track* track;
  std::vector<Car*> cars;
  std::function<int64_t()> stepNow;
  std::vector<Seen> last;
  std::vector<Crossing> pending;
  std::vector<uint8_t> noted;  // by car, a bit per kind already noted
  std::vector<Fault> faults;

  template <class Runner>
  static std::vector<Car*> carsOf(Runner& runner) {
    std::vector<Car*> out;
    for (int i = 0; i < runner.getCarCount(); i++) out.push_back(runner.getCar(i));
    return out;
  }
  void note(Kind kind, int car, int64_t step, const Vector& at);
};
