// TrackValidator: the checks a compiled track must pass before it is
// written, each error naming the source line that caused it:
// nothing lies outside the map; every gate crosses the road from edge to
// edge; the road is closed, and the four gates cut it into four sections so
// that no gate can be driven around; the AI path stays on tiles the computer
// drivers do not avoid and crosses each gate once; the eight grid slots
// behind the start line lie on the road.
#pragma once

#include <string>
#include <vector>

#include "TrackCompiler.h"
#include "TrackSource.h"

class TrackValidator {
public:
  // Every check runs; errors come in the order above.
  static std::vector<std::string> check(const TrackSource& source, const TrackCompiler& track);

  static constexpr int GridSlots = 8;
};
