// ScriptedPilot: drives a car the way a person at the keys does. Every 16
// steps (1/8 s, about a reaction time) it looks at the road ahead along the
// track's AI path, steers towards a point there, and brakes before a sharp
// turn; between its decisions the keys stay as they were. It never sees the
// tile map, so it meets borders and dirt as a player would: by the line it
// holds. Integer-only, so a race with the pilot replays bit for bit.
//
// Three styles: the careful pilot lifts and brakes before a sharp turn; the
// newcomer holds full thrust all the way and only steers, so it runs wide in
// the corners and touches the walls there, as a first-time player does; the
// careless pilot drives as the newcomer but aims nine cells to the side of
// the road ahead, along its edge, and scrapes the wall for seconds on end.
#pragma once

#include <cstdint>

#include "FixedPointMath.h"

class Car;
class Track;

class ScriptedPilot {
public:
  enum Style { Careful, Newcomer, Careless };

  explicit ScriptedPilot(Style s = Careful) : style(s) {}

  // Steps between two looks at the road.
  static constexpr int Interval = 16;

  // Sets the car's keys at every Interval-th step (counted from the start of
  // the race) and leaves them alone in between. Does nothing to a car the
  // computer drives (after the finish).
  void drive(Car& car, const Track& track, int64_t step);

  // One look at the road: sets thrust, brake and steering now.
  void decide(Car& car, const Track& track);

  Style style;
};
