// What the harnesses of lap files share: the builder's test track loaded
// once as "fuzz", and a lap that loaded driven from its start state by its
// inputs, as the time trial drives its ghost (a few hundred steps are enough
// to reach what a lap's state can do).
#pragma once

#include <cstdlib>

#include "Car.h"
#include "FuzzSupport.h"
#include "GhostLap.h"
#include "Track.h"
#include "TrackBuilder.h"

namespace fuzz {

inline void loadLapTrack(Game16& g) {
  static const bool trackLoaded = [&g] {
    TrackBuilder builder;
    return builder.write(scratchDirectory(), "fuzz") && g.env.getTrack()->load("fuzz", 4, false);
  }();
  if (!trackLoaded) abort();
}

inline void driveLap(Game16& g, const GhostLap& lap) {
  Car car(&g.env);
  car.silent = true;
  car.restoreState(lap.start);
  StepLog::Cursor inputs(lap.inputs);
  for (uint32_t step = 0; step < lap.steps && step < 512; step++) {
    car.applyInputs(inputs.value(step));
    car.update(g.env.getTrack());
  }
}

}  // namespace fuzz
