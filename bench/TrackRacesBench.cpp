// The computer drivers' test races as the track editor runs them after a
// save: a few race steps at each of its steps while it goes on drawing. One
// iteration of the first is one editor step's share, a race's set-up counted
// where it falls; the second is that set-up alone (a new environment, the
// track and eight cars loaded), the longest single step.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "DirectoryList.h"
#include "SourceText.h"
#include "TrackCompiler.h"
#include "TrackEditor.h"
#include "TrackRaces.h"
#include "TrackSource.h"
#include "framework/headless/HeadlessFramework.h"

namespace {

struct Shipped {
  TrackSource source;
  TrackCompiler track;
  explicit Shipped(const char* name) {
    std::ifstream in(std::string(SKIMMER_CONTENT_DIR) + "/tracks/" + name + ".track", std::ios::binary);
    SourceText text;
    text.setText(std::string(name) + ".track",
                 std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    std::string error;
    if (!source.parse(text) || !track.compile(source, error)) std::abort();
  }
};

const char* const Name = "Meadowlands";

void BM_DriversEditorStep(benchmark::State& state) {
  const Shipped shipped(Name);
  HeadlessFramework host(SKIMMER_DATA_DIR);
  const std::vector<std::string> cars = DirectoryList::subdirectories(SKIMMER_DATA_DIR "/cars");
  std::unique_ptr<TrackRaces> races;
  for (auto _ : state) {
    if (!races || races->done()) races = std::make_unique<TrackRaces>(&host, shipped.source, shipped.track, Name, cars);
    races->advance(TrackEditor::DriverStepsPerStep);
  }
}
BENCHMARK(BM_DriversEditorStep)->Unit(benchmark::kMicrosecond);

void BM_DriversRaceSetUp(benchmark::State& state) {
  const Shipped shipped(Name);
  HeadlessFramework host(SKIMMER_DATA_DIR);
  const std::vector<std::string> cars = DirectoryList::subdirectories(SKIMMER_DATA_DIR "/cars");
  for (auto _ : state) {
    TrackRaces races(&host, shipped.source, shipped.track, Name, cars);
    races.advance(1);
    if (!races.getErrors().empty()) std::abort();
  }
}
BENCHMARK(BM_DriversRaceSetUp)->Unit(benchmark::kMillisecond);

}  // namespace
