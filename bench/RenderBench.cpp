// Renderer benchmarks at 176x208 (the game's default), 640x480 and 1920x1080:
// - BM_Frame/ground: a race frame without cars: sky and far ground, then the
//   tile-mapped track layer and its haze (the scene tool's demo scene);
// - BM_Frame/cars: the same frame with 8 textured cars of 200 faces each;
// - BM_Filler/*: each span filler over one full-screen polygon.
// Besides time per frame, every benchmark reports "pixels" (pixels the span
// fillers visited per frame, overdraw included) and "per_pixel" (time per
// such pixel). Instruction counts per pixel, which do not vary from run to
// run, come from bench/callgrind_fillers.sh.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "DemoScene.h"
#include "Environment.h"
#include "FramePixels.h"

#include "FixedPointMath.h"
#include "Rasterizer.h"
#include "TempFile.h"
#include "engine/Video.h"

using Game::PixelFormat;
using Game::Surface;
typedef PixelFormat::Pixel Pixel;

namespace {

const int Sizes[][2] = {{176, 208}, {640, 480}, {1920, 1080}};

// Deterministic pseudo-random numbers for textures.
struct Random {
  uint32_t state = 0x12345678;
  uint32_t next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
};

std::unique_ptr<Surface> makeTexture(PixelFormat* format, int w, int h, uint32_t seed) {
  auto t = std::make_unique<Surface>(format, w, h);
  Random r;
  r.state = seed;
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) t->setPixel(x, y, Pixel(r.next() & 0x0fff));
  }
  return t;
}

enum Filler { Flat, Affine, Perspective, Tile };

struct FillerScene {
  PixelFormat format{16};
  PixelFormat mapFormat{8};
  std::unique_ptr<Surface> screen;
  std::unique_ptr<Rasterizer> rasterizer;
  std::unique_ptr<Surface> texture;
  std::unique_ptr<Surface> map;
  std::vector<std::unique_ptr<Surface>> tiles;
  Surface* tileList[256] = {};
  ScreenVertex corners[4];

  FillerScene(Filler filler, int w, int h) {
    screen = std::make_unique<Surface>(&format, w, h);
    rasterizer = std::make_unique<Rasterizer>(screen.get());
    texture = makeTexture(&format, 256, 256, 1);
    map = std::make_unique<Surface>(&mapFormat, 256, 256);
    Random r;
    uint8_t* cells = reinterpret_cast<uint8_t*>(map->pixels);
    for (int i = 0; i < 256 * 256; i++) cells[i] = uint8_t(r.next() % 8);  // one cell in eight empty
    for (int i = 1; i < 8; i++) {
      tiles.push_back(makeTexture(&format, 32, 32, uint32_t(i)));
      tileList[i] = tiles.back().get();
    }
    const scalar right = FPInt(w - 1), bottom = FPInt(h - 1);
    if (filler == Flat || filler == Affine) {
      // One texel per pixel, as close-up mesh faces and the sky come out.
      corners[0] = {0, 0, 1, 0, 0};
      corners[1] = {right, 0, 1, right, 0};
      corners[2] = {right, bottom, 1, right, bottom};
      corners[3] = {0, bottom, 1, 0, bottom};
    } else {
      // A ground plane: depth 8.0 at the top edge and 1.0 at the bottom; the
      // bottom edge spans 60 texels and the top edge 480, 320 texels further.
      const scalar farInvz = INT32_MIN / (0x80000 >> 7);
      const scalar nearInvz = INT32_MIN / (0x10000 >> 7);
      const scalar farScale = FPDiv(0x10000, 0x80000);
      const scalar farU = FPMul(FPInt(240), farScale), farV = FPMul(FPInt(320), farScale);
      corners[0] = {0, 0, farInvz, -farU, farV};
      corners[1] = {right, 0, farInvz, farU, farV};
      corners[2] = {right, bottom, nearInvz, FPInt(30), 0};
      corners[3] = {0, bottom, nearInvz, -FPInt(30), 0};
    }
    rasterizer->setTexture(filler == Flat ? nullptr : filler == Tile ? map.get() : texture.get());
    rasterizer->setTextureTileList(filler == Tile ? tileList : nullptr);
    rasterizer->flags = filler == Affine ? 0
                        : filler == Tile ? Rasterizer::FlagPerspectiveCorrection | Rasterizer::FlagTileTexture
                                         : Rasterizer::FlagPerspectiveCorrection;
    rasterizer->setColor(0x0abc);
  }

  void draw() {
    rasterizer->beginPolygon();
    for (ScreenVertex& c : corners) rasterizer->addVertex(&c);
    rasterizer->endPolygon();
  }
};

void reportPixels(benchmark::State& state, double pixelsPerFrame) {
  state.counters["pixels"] = pixelsPerFrame;
  state.counters["per_pixel"] =
      benchmark::Counter(pixelsPerFrame, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Filler(benchmark::State& state, Filler filler) {
  const int w = int(state.range(0)), h = int(state.range(1));
  FillerScene scene(filler, w, h);
  for (auto _ : state) {
    scene.draw();
    benchmark::DoNotOptimize(scene.screen->pixels[0]);
    benchmark::ClobberMemory();
  }
  // A full-screen quad spans every column of rows 0 .. h - 2.
  reportPixels(state, double(w) * (h - 1));
}

void screenSizes(benchmark::internal::Benchmark* b) {
  for (const auto& s : Sizes) b->Args({s[0], s[1]});
  b->Unit(benchmark::kMicrosecond);
}

void BM_Frame(benchmark::State& state, int meshCount) {
  // The cars' mesh file, removed when the benchmarks are done.
  static TempFile meshFile("car.mesh");
  DemoScene::Options options;
  options.width = int(state.range(0));
  options.height = int(state.range(1));
  options.meshCount = meshCount;
  options.meshFile = meshFile.path();
  DemoScene scene(options);
  if (!scene.isReady()) {
    state.SkipWithError("the car mesh could not be written and read back");
    return;
  }
  // As in the game, the layers overwrite the previous frame.
  const double pixelsPerFrame = timeFrames(state, *scene.getEnvironment()->getRasterizer(), [&scene] { scene.render(); },
                                           [&scene] { scene.render(false); });
  reportPixels(state, pixelsPerFrame);
  state.counters["faces"] = meshCount * scene.getMeshFaceCount();
}

}  // namespace

BENCHMARK_CAPTURE(BM_Frame, ground, 0)->Apply(screenSizes);
BENCHMARK_CAPTURE(BM_Frame, cars, 8)->Apply(screenSizes);
BENCHMARK_CAPTURE(BM_Filler, flat, Flat)->Apply(screenSizes);
BENCHMARK_CAPTURE(BM_Filler, affine, Affine)->Apply(screenSizes);
BENCHMARK_CAPTURE(BM_Filler, perspective, Perspective)->Apply(screenSizes);
BENCHMARK_CAPTURE(BM_Filler, tile, Tile)->Apply(screenSizes);
