// The time trial's ghost file, read as the game reads it; a lap that loads
// is driven from its start state by its inputs on a track, as the ghost is.
#include <cstdlib>

#include "Car.h"
#include "FuzzSupport.h"
#include "GhostLap.h"
#include "Track.h"
#include "TrackBuilder.h"

// The check the seeds are written with (tools/fuzzseeds).
constexpr uint32_t SeedCheck = 0x600d1a9;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Game16& g = fuzz::game();
  static const bool trackLoaded = [&g] {
    TrackBuilder builder;
    return builder.write(fuzz::scratchDirectory(), "fuzz") && g.env.getTrack()->load("fuzz", 4, false);
  }();
  if (!trackLoaded) abort();
  const std::vector<uint8_t> bytes = fuzz::withCheckHolding(data, size, GhostLap::TagCheck);
  const std::string path = fuzz::writeFile("tracks/fuzz/ghost-arrow.tag", bytes.data(), bytes.size());
  GhostLap lap;
  if (!lap.read(path.c_str(), "fuzz", "arrow", SeedCheck)) {
    if (lap.valid() || !lap.inputs.empty()) abort();
    return 0;
  }
  if (!lap.valid() || lap.steps > GhostLap::MaxSteps || lap.lapTime > GhostLap::MaxLapTime) abort();
  Car car(&g.env);
  car.silent = true;
  car.restoreState(lap.start);
  StepLog::Cursor inputs(lap.inputs);
  for (uint32_t step = 0; step < lap.steps && step < 512; step++) {
    car.applyInputs(inputs.value(step));
    car.update(g.env.getTrack());
  }
  return 0;
}
