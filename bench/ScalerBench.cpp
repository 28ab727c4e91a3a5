// The host's nearest-neighbour enlargement of the game's 176 x 208 frame,
// once per displayed frame: the 6x window must stay well under 1 ms.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "framework/common/PixelScaler.h"

namespace {

void BM_ScaleFrame(benchmark::State& state) {
  const int factor = static_cast<int>(state.range(0));
  const int w = 176, h = 208;
  std::vector<uint16_t> src(size_t(w) * h);
  for (size_t i = 0; i < src.size(); i++) src[i] = uint16_t(i * 2654435761u >> 16);
  std::vector<uint16_t> dst(size_t(w) * factor * h * factor);
  for (auto _ : state) {
    PixelScaler::scale(src.data(), w, h, w * 2, dst.data(), w * factor * 2, factor);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dst.size() * 2));
}

BENCHMARK(BM_ScaleFrame)->Arg(2)->Arg(3)->Arg(6)->Unit(benchmark::kMicrosecond);

}  // namespace
