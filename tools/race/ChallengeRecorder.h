// ChallengeRecorder: the first car's fastest lap of a headless race, kept as
// the time trial keeps the player's (its start state, its controls at every
// step, its gate times) and written as a challenge file: a track's maker
// can send a lap of the scripted pilot or of recorded inputs as a friend's
// game would race it. The car must be alone on the track, as in a time
// trial, and a lap the computer drove at any step is not kept.
#pragma once

#include <string>

#include "GhostLap.h"
#include "RaceRunner.h"

class ChallengeRecorder {
public:
  explicit ChallengeRecorder(RaceRunner& runner) : runner(runner) {}

  // Runs the race to its end, noting every lap of the first car.
  void run();
  const GhostLap& bestLap() const { return best; }
  // Writes the best lap as a challenge of `track` with `car`; false with why.
  bool write(const std::string& path, const std::string& track, const std::string& car, std::string& why) const;

private:
  RaceRunner& runner;
  GhostLap best;
};
