// What the track editor does after every change: the track written out,
// compiled and checked as the track tool checks it. The editor checks a few
// times a second while a key is held, so this is what a held key costs.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "TempDirectory.h"
#include "TrackEditorCheck.h"
#include "TrackEditorModel.h"

namespace {

void BM_TrackEditorCheck(benchmark::State& state) {
  TempDirectory data("bench");
  std::filesystem::create_directories(data.file("music"));
  std::ofstream(data.file("music/meadow.mod.tag")) << "song";
  TrackEditorModel model;
  // A zone makes a moved point cost a second compile (its percentages).
  model.addZone(TrackEditorModel::Turbo, 2);
  TrackEditorCheck check;
  int step = 0;
  for (auto _ : state) {
    model.movePoint(2, step % 2 ? -1 : 1, 0);
    check.run(model, "Bench", data.path());
    benchmark::DoNotOptimize(check.problems.size());
    step++;
  }
}
BENCHMARK(BM_TrackEditorCheck)->Unit(benchmark::kMillisecond);

}  // namespace
