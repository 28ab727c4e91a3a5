// TrackRaceCheck: races a compiled track before the track tool accepts it.
// The track is written to a temporary data directory and raced there by the
// races the game runs before it offers a race on an edited track
// (TrackRaces): no car more than one cell in a step, off the map or past a
// gate uncounted, no computer car off the road, every car home. Each race
// takes a small part of a second.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "TrackCompiler.h"
#include "TrackRaces.h"
#include "TrackSource.h"

namespace TrackRaceCheck {

// The races over the cars of `carsDirectory` (the game's menu of them); an
// empty or missing directory races the default car. `name` is the track's.
// With `stepsAtATime` the races run that many steps at a time, as the editor
// runs them between its frames; 0 runs them at once.
std::vector<std::string> check(const TrackSource& source, const TrackCompiler& track, const std::string& name,
                               const std::string& carsDirectory, int64_t stepsAtATime = 0);

// Laps of each race.
constexpr int Laps = TrackRaces::Laps;

}  // namespace TrackRaceCheck
