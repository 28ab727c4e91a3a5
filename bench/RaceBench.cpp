// The race model's cost: one fixed step of eight computer cars in the middle
// of a race on a track with a 100-node AI path, and a whole five-lap race of
// eight cars run headless (the goal: well under a second of one core), and
// the same length of race run again from a saved replay, as the replay
// viewer's jump back runs it (the goal: well under a tenth of a second).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <filesystem>

#include "RaceRunner.h"
#include "Replay.h"
#include "ReplayRace.h"
#include "TagFile.h"
#include "TempDirectory.h"
#include "TrackBuilder.h"

namespace {

// The builder's track, written once into a temporary data directory.
const std::string& dataDirectory() {
  static TempDirectory directory("RaceBench");
  static const bool written = directory.isReady() && TrackBuilder().write(directory.path(), "ring");
  if (!written) std::abort();
  return directory.path();
}

RaceRunner::Options raceOptions() {
  RaceRunner::Options o;
  o.dataDirectory = dataDirectory();
  o.track = "ring";
  o.cars = 8;
  o.laps = 5;
  return o;
}

// A race already 3000 steps in, where the cars are spread over the track.
std::unique_ptr<RaceRunner> raceUnderWay() {
  auto race = std::make_unique<RaceRunner>(raceOptions());
  std::string error;
  if (!race->setUp(error)) return nullptr;
  for (int i = 0; i < 3000; i++) race->step();
  return race;
}

void BM_RaceStep(benchmark::State& state) {
  std::unique_ptr<RaceRunner> race = raceUnderWay();
  if (!race) {
    state.SkipWithError("cannot set up the race");
    return;
  }
  for (auto _ : state) {
    race->step();
    // Before the field finishes, start over from the same point.
    if (race->getStep() > 13000) {
      state.PauseTiming();
      race = raceUnderWay();
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(BM_RaceStep);

void BM_WholeRace(benchmark::State& state) {
  int64_t steps = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto race = std::make_unique<RaceRunner>(raceOptions());
    std::string error;
    const bool ready = race->setUp(error);
    state.ResumeTiming();
    if (!ready || !race->run()) state.SkipWithError("not every car finished");
    steps = race->getStep();
    state.PauseTiming();
    race.reset();
    state.ResumeTiming();
  }
  state.counters["steps"] = static_cast<double>(steps);
}
BENCHMARK(BM_WholeRace)->Unit(benchmark::kMillisecond);

// A five-lap replay of eight cars of one model, the player's car handed to
// the computer from the start, the clock as a 60-frame host shows it: the
// file the race tool reads and the viewer runs again.
const std::string& replayFile() {
  static const std::string path = [] {
    const std::string dir = dataDirectory();
    std::filesystem::create_directories(dir + "/cars/plain");
    RaceFramework framework(dir);
    Replay r;
    r.track = "ring";
    r.cars.assign(8, "plain");
    r.driverSeed = 1;
    r.difficulty = Car::Normal;
    r.started = true;
    r.steps = 13421;
    ReplayRace::sign(&framework, r);
    r.inputs.record(0, Car::InputSelfDriving);
    for (uint32_t s = 0; s < r.steps; s++) r.clock.record(s, s / 2 * 50 / 3);
    const std::string file = dir + "/bench-replay.tag";
    WriteTagFile out(file.c_str());
    if (!r.write(out) || !out.commit()) std::abort();
    return file;
  }();
  return path;
}

void BM_WholeReplay(benchmark::State& state) {
  RaceRunner::Options options;
  options.dataDirectory = dataDirectory();
  options.replay = replayFile();
  for (auto _ : state) {
    state.PauseTiming();
    auto race = std::make_unique<RaceRunner>(options);
    std::string error;
    const bool ready = race->setUp(error);
    state.ResumeTiming();
    if (!ready) {
      state.SkipWithError(error.c_str());
      break;
    }
    race->run();
    state.PauseTiming();
    race.reset();
    state.ResumeTiming();
  }
  state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(replayFile()));
}
BENCHMARK(BM_WholeReplay)->Unit(benchmark::kMillisecond);

// The viewer's jump back five seconds from the end of that replay once it has
// been played through: the last snapshot before the target restored and the
// steps from it run. The argument is the target's distance past that
// snapshot: 0 runs no step, SnapshotSteps - 1 the most a jump back runs. The
// goal: at most a tenth of BM_WholeReplay, and no more than 1500 steps cost.
void BM_ReplayJumpBack(benchmark::State& state) {
  RaceRunner::Options options;
  options.dataDirectory = dataDirectory();
  options.replay = replayFile();
  RaceRunner race(options);
  std::string error;
  if (!race.setUp(error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  race.run();
  ReplayRace* replay = race.getReplayRace();
  const uint32_t end = replay->getStep();
  const uint32_t every = replay->getSnapshotSteps();
  const uint32_t target = (end - 5 * 128) / every * every + static_cast<uint32_t>(state.range(0));
  for (auto _ : state) {
    replay->seek(target);
    state.PauseTiming();
    replay->seek(end);
    state.ResumeTiming();
  }
  state.counters["steps_run"] = static_cast<double>(target % every);
}
BENCHMARK(BM_ReplayJumpBack)->Arg(0)->Arg(ReplayRace::SnapshotSteps - 1)->Unit(benchmark::kMicrosecond);

}  // namespace
