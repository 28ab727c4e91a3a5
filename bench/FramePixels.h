// The frame benchmarks' loop: one frame drawn to settle (textures touched,
// last frame's order in place), the pixels the rasterizer visits in the next
// one counted, then that frame timed over and over.
#pragma once

#include <benchmark/benchmark.h>

#include "Rasterizer.h"

// Returns the pixels of one timed frame, overdraw included.
template <class Settle, class Draw>
double timeFrames(benchmark::State& state, const Rasterizer& rasterizer, const Settle& settle, const Draw& draw) {
  settle();
  const unsigned long long before = rasterizer.pixelCount;
  draw();
  const double pixels = double(rasterizer.pixelCount - before);
  for (auto _ : state) {
    draw();
    benchmark::ClobberMemory();
  }
  return pixels;
}
