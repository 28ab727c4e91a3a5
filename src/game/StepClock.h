// StepClock: how many fixed race steps a frame runs. Each frame hands it the
// game's clock (16.16 seconds); it keeps the time up to which steps have run,
// so that what is left of a step counts towards the next frame, a stall is
// skipped rather than caught up, and a clock that wraps or jumps back
// restarts the count instead of waiting for it to come back.
//   if (clock.begin(now)) while (clock.due()) { runOneStep(); clock.stepped(); }
#pragma once

#include <cstdint>

#include "FixedPointMath.h"
#include "RaceStep.h"

class StepClock {
public:
  // A longer gap between frames is a stall: skipped, not caught up.
  static constexpr int32_t MaxCatchUpTime = 32767;

  // The frame's clock. False when no step is due: the first frame (which
  // only starts the clock), less than a step since the last, or a stall or
  // backward jump (from which the count restarts).
  bool begin(scalar clockNow) {
    now = clockNow;
    if (last == 0) {
      last = now;
      return false;
    }
    const int32_t elapsed = since();
    if (elapsed >= 0 && elapsed < RaceStepTime) return false;
    if (elapsed < 0 || elapsed > MaxCatchUpTime) {
      last = now;
      return false;
    }
    return true;
  }
  // Whether a whole step is still due this frame (asked again after each
  // step, as one step may skip the rest with skipToNow).
  bool due() const { return since() >= RaceStepTime; }
  // One step run.
  void stepped() { last = static_cast<scalar>(static_cast<uint32_t>(last) + RaceStepTime); }
  // The time since the last step dropped: a pause or a restart does not
  // make the race run to catch up with it.
  void skipToNow() { last = now; }

  // Up to where steps have run; 0 before the first frame.
  scalar steppedUpTo() const { return last; }

private:
  scalar now = 0;
  scalar last = 0;
  // Differences in unsigned arithmetic: the clock wraps, and a step count
  // across the wrap is still the true one.
  int32_t since() const { return static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(last)); }
};
