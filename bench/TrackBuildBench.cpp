// The track build as the game runs it on a player's source: the shipped
// tracks' sources checked, and the longest built into a folder with its
// pictures (the goal: about a tenth of a second for a build, so that a track
// dropped into the player's folder is raced without a wait).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "TempDirectory.h"
#include "TrackBuild.h"

namespace {

std::string source(const char* name) {
  std::ifstream in(std::string(SKIMMER_CONTENT_DIR) + "/tracks/" + name + ".track", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void checkTrack(benchmark::State& state, const char* name) {
  const std::string text = source(name);
  for (auto _ : state) {
    const TrackBuild::Result result = TrackBuild::checkText(std::string(name) + ".track", text, SKIMMER_DATA_DIR);
    if (!result.ok()) std::abort();
    benchmark::DoNotOptimize(result.lapLength);
  }
}
BENCHMARK_CAPTURE(checkTrack, Meadowlands, "Meadowlands")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(checkTrack, Longhaul, "Longhaul")->Unit(benchmark::kMillisecond);

void BM_BuildLonghaul(benchmark::State& state) {
  TempDirectory directory("TrackBuildBench");
  const std::string text = source("Longhaul");
  for (auto _ : state) {
    const TrackBuild::Result result =
        TrackBuild::buildText("Longhaul.track", text, SKIMMER_DATA_DIR, directory.path() + "/Longhaul");
    if (!result.ok()) std::abort();
  }
}
BENCHMARK(BM_BuildLonghaul)->Unit(benchmark::kMillisecond);

}  // namespace
