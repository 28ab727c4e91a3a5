// TrackRaceCheck: races a compiled track before the track tool accepts it.
// A few short headless races (eight cars, three laps, the plain driver and
// the Hard drivers on two seeds each) must end with every car home and
// nothing the race watch forbids: no car more than one cell in a step, off
// the map or past a gate uncounted, no computer car off the road. What fails
// is named by the race, the car, the cell and the source line nearest it.
// Each race takes a small part of a second.
#pragma once

#include <string>
#include <vector>

#include "TrackCompiler.h"
#include "TrackSource.h"

namespace TrackRaceCheck {

// The races over the cars of `carsDirectory` (the game's menu of them); an
// empty or missing directory races the default car. `name` is the track's.
std::vector<std::string> check(const TrackSource& source, const TrackCompiler& track, const std::string& name,
                               const std::string& carsDirectory);

// Laps of each race.
constexpr int Laps = 3;

}  // namespace TrackRaceCheck
