// The race model's clock: it runs in fixed steps, the same at any frame rate,
// so a race, a replay and a ghost lap come out alike wherever they run.
#pragma once

#include <cstdint>

// Race steps in a second of game time.
inline constexpr int32_t RaceStepsPerSecond = 128;
// One race step in 16.16 seconds (512).
inline constexpr int32_t RaceStepTime = 65536 / RaceStepsPerSecond;
