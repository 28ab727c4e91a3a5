// The tile filler: its runs of pixels within one map cell must pick the cell
// each pixel's own coordinates fall in, and the layered ground (a perspective
// polygon held under the next tile-mapped one) must leave exactly the pixels
// of the two drawn one after the other, while writing the pixels both cover
// only once.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "FixedPointMath.h"
#include "FixedPointWide.h"
#include "Rasterizer.h"
#include "engine/Video.h"

using Game::PixelFormat;
using Game::Surface;
typedef PixelFormat::Pixel Pixel;

namespace {

constexpr int Width = 64;
constexpr int Height = 48;
constexpr Pixel Background = 0x0123;

// A quad in screen pixels with per-corner inverse depth and texture
// coordinates already multiplied by it, as the ground renderer gives them.
struct Quad {
  double x0, y0, x1, y1;  // top-left and bottom-right corners
  scalar farInvz, nearInvz;
  double u, v;            // texture offset, in texels or map cells
  double scale;           // texels or cells across the top edge
};

scalar fx(double d) { return scalar(d * 65536.0); }

// The textures of both layers: a 256x256 texel texture whose texel names its
// coordinates, and a tile map whose cells hold tiles 0 to 5, a third of them
// empty, each tile's texels naming tile and texel.
struct Layers {
  PixelFormat f16{16}, f8{8};
  Surface texels{&f16, 256, 256};
  Surface map{&f8, 256, 256};
  Surface tinyMap{&f8, 16, 16};
  std::vector<std::unique_ptr<Surface>> tiles;
  Surface* tileList[256] = {};

  Layers() {
    for (int y = 0; y < 256; y++) {
      for (int x = 0; x < 256; x++) texels.setPixel(x, y, Pixel(0x8000 | ((y & 0x7f) << 8) | x));
    }
    uint32_t state = 12345;
    uint8_t* cells = reinterpret_cast<uint8_t*>(map.pixels);
    for (int i = 0; i < 256 * 256; i++) {
      state = state * 1664525u + 1013904223u;
      const uint32_t r = (state >> 16) % 9;
      cells[i] = uint8_t(r < 3 ? 0 : r - 3);
    }
    for (int t = 1; t <= 5; t++) {
      tiles.push_back(std::make_unique<Surface>(&f16, 32, 32));
      for (int y = 0; y < 32; y++) {
        for (int x = 0; x < 32; x++) tiles.back()->setPixel(x, y, Pixel(t * 0x1000 + y * 32 + x));
      }
      tileList[t] = tiles.back().get();
    }
  }
};

void drawQuad(Rasterizer& r, const Quad& q) {
  struct Corner {
    double x, y;
    scalar invz;
    double u, v;
  };
  // The far edge spans `scale` units, the near one a quarter of that.
  const Corner corners[4] = {{q.x0, q.y0, q.farInvz, q.u, q.v + q.scale},
                             {q.x1, q.y0, q.farInvz, q.u + q.scale, q.v + q.scale},
                             {q.x1, q.y1, q.nearInvz, q.u + q.scale * 0.625, q.v},
                             {q.x0, q.y1, q.nearInvz, q.u + q.scale * 0.375, q.v}};
  r.beginPolygon();
  for (const Corner& c : corners) {
    r.setInvZ(c.invz);
    // The span division gives back -2 (uz / invz) in this scale.
    r.setTexCoord(scalar(FPMulWide64(fx(-c.u / 2), c.invz)), scalar(FPMulWide64(fx(-c.v / 2), c.invz)));
    r.addVertex(fx(c.x), fx(c.y));
  }
  r.endPolygon();
}

struct Frame {
  Surface screen;
  Rasterizer rasterizer;
  explicit Frame(PixelFormat* f) : screen(f, Width, Height), rasterizer(&screen) { screen.clear(Background); }
};

// A screen-filling quad with map cells u[k], v[k] at its corners (top-left,
// top-right, bottom-right, bottom-left), drawn once from the tile map and once
// from a texel texture with `scale` times those coordinates. One inverse depth
// everywhere: FPHighPrecDiv(uz, invz) = -2 uz, so both fillers step the same
// coordinates across every span. Returns the pixels where the two differ;
// tilePixels gets the pixels the tile filler visited.
int tilesAgainstTexels(Surface* map, Surface** tileList, Surface* texels, const double (&u)[4], const double (&v)[4],
                       double scale, unsigned long long* tilePixels) {
  PixelFormat f(16);
  Frame tiled(&f), reference(&f);
  const scalar invz = -4194304;
  const double corners[4][2] = {{0, 0}, {Width, 0}, {Width, Height}, {0, Height}};
  for (Frame* frame : {&tiled, &reference}) {
    Rasterizer& r = frame->rasterizer;
    const bool tiles = frame == &tiled;
    const double s = tiles ? 1 : scale;
    r.flags = tiles ? Rasterizer::FlagPerspectiveCorrection | Rasterizer::FlagTileTexture
                    : Rasterizer::FlagPerspectiveCorrection;
    r.setTexture(tiles ? map : texels);
    r.setTextureTileList(tiles ? tileList : nullptr);
    r.beginPolygon();
    for (int k = 0; k < 4; k++) {
      r.setInvZ(invz);
      r.setTexCoord(fx(-u[k] * s / 2), fx(-v[k] * s / 2));
      r.addVertex(fx(corners[k][0]), fx(corners[k][1]));
    }
    r.endPolygon();
  }
  int differing = 0;
  for (int y = 0; y < Height; y++) {
    for (int x = 0; x < Width; x++) differing += tiled.screen.getPixel(x, y) != reference.screen.getPixel(x, y);
  }
  *tilePixels = tiled.rasterizer.pixelCount;
  return differing;
}

}  // namespace

TEST(RasterizerLayersTest, HeldPolygonUnderTilesLeavesTheTwoPassPixels) {
  Layers layers;
  // Inverse depths in the camera's scale for depths 8.0 and 1.0.
  const scalar farInvz = INT32_MIN / (0x80000 >> 7), nearInvz = INT32_MIN / (0x10000 >> 7);
  const Quad ground{0, 12, Width, Height, farInvz, nearInvz, 3.25, 7.5, 40};
  const Quad tileGround{0, 12, Width, Height, farInvz, nearInvz, 250.5, 2.125, 12};

  // What happens between the two polygons; each step draws with the given
  // rasterizer.
  typedef std::function<void(Rasterizer&)> Step;
  const Step far = [&](Rasterizer& r) {
    r.flags = Rasterizer::FlagPerspectiveCorrection;
    r.setTexture(&layers.texels);
    drawQuad(r, ground);
  };
  auto tilesOn = [&](const Quad& q, Surface* map) {
    return Step([&layers, q, map](Rasterizer& r) {
      r.flags = Rasterizer::FlagPerspectiveCorrection | Rasterizer::FlagTileTexture;
      r.setTexture(map);
      r.setTextureTileList(layers.tileList);
      drawQuad(r, q);
    });
  };
  const Step flatBar = [](Rasterizer& r) {
    r.setTexture(nullptr);
    r.setColor(0x0f0f);
    drawQuad(r, Quad{10, 20, 30, 40, 0, 0, 0, 0, 0});
  };
  const Step none = [](Rasterizer&) {};

  struct Case {
    const char* name;
    Step first, between, second;
    bool eachPixelOnce;  // the tile polygon covers the held one exactly
  };
  const Case cases[] = {
      {"the same outline", far, none, tilesOn(tileGround, &layers.map), true},
      {"a narrower tile polygon",
       far, none, tilesOn(Quad{5.5, 12, 50.25, Height, farInvz, nearInvz, 250.5, 2.125, 12}, &layers.map), false},
      {"a shorter tile polygon",
       far, none, tilesOn(Quad{0, 30.5, Width, Height, farInvz, nearInvz, 250.5, 2.125, 12}, &layers.map), false},
      {"a taller tile polygon",
       far, none, tilesOn(Quad{0, 2, Width, Height, farInvz, nearInvz, 250.5, 2.125, 12}, &layers.map), false},
      {"corners beyond the screen",
       far, none, tilesOn(Quad{-20, 12, Width + 30, Height + 9, farInvz, nearInvz, 1, 1, 12}, &layers.map), false},
      {"no tile polygon", far, none, none, false},
      {"a flat polygon in between", far, flatBar, tilesOn(tileGround, &layers.map), false},
      {"a tile map too small (flat)", far, none, tilesOn(tileGround, &layers.tinyMap), false},
  };
  for (const Case& c : cases) {
    PixelFormat f(16);
    Frame twoPass(&f), layered(&f);
    for (Frame* frame : {&twoPass, &layered}) {
      Rasterizer& r = frame->rasterizer;
      if (frame == &layered) r.beginUnderlay();
      c.first(r);
      c.between(r);
      c.second(r);
      if (frame == &layered) r.endUnderlay();
    }
    int differing = 0;
    for (int y = 0; y < Height; y++) {
      for (int x = 0; x < Width; x++) differing += twoPass.screen.getPixel(x, y) != layered.screen.getPixel(x, y);
    }
    EXPECT_EQ(differing, 0) << c.name;
    if (c.eachPixelOnce) {
      EXPECT_EQ(layered.rasterizer.pixelCount * 2, twoPass.rasterizer.pixelCount) << c.name;
    } else {
      EXPECT_LE(layered.rasterizer.pixelCount, twoPass.rasterizer.pixelCount) << c.name;
    }
  }
}

TEST(RasterizerLayersTest, NothingIsHeldOutsideAnUnderlay) {
  // Without beginUnderlay a perspective polygon is drawn at once, and after
  // endUnderlay nothing more is held.
  Layers layers;
  PixelFormat f(16);
  Frame frame(&f);
  Rasterizer& r = frame.rasterizer;
  const scalar farInvz = INT32_MIN / (0x80000 >> 7), nearInvz = INT32_MIN / (0x10000 >> 7);
  r.flags = Rasterizer::FlagPerspectiveCorrection;
  r.setTexture(&layers.texels);
  drawQuad(r, Quad{0, 12, Width, Height, farInvz, nearInvz, 3.25, 7.5, 40});
  EXPECT_NE(frame.screen.getPixel(Width / 2, Height - 2), Background);

  frame.screen.clear(Background);
  r.beginUnderlay();
  r.endUnderlay();
  drawQuad(r, Quad{0, 12, Width, Height, farInvz, nearInvz, 3.25, 7.5, 40});
  EXPECT_NE(frame.screen.getPixel(Width / 2, Height - 2), Background);
}

TEST(RasterizerTilesTest, RunsEndWhereTheCellChanges) {
  // Each tile is one colour, and a texel texture holds in each cell's texel
  // that cell's tile colour (the background for an empty cell): drawn with
  // the same coordinates, the texel filler shows the cell each pixel falls
  // in, pixel by pixel, and the tile filler's runs must agree everywhere.
  Layers layers;
  PixelFormat f16(16);
  Surface cellColours(&f16, 256, 256);
  std::vector<std::unique_ptr<Surface>> plain;
  Surface* plainList[256] = {};
  auto colourOf = [](int tile) { return tile ? Pixel(0x4000 + tile * 0x0111) : Background; };
  for (int t = 1; t <= 5; t++) {
    plain.push_back(std::make_unique<Surface>(&f16, 32, 32));
    plain.back()->clear(colourOf(t));
    plainList[t] = plain.back().get();
  }
  const uint8_t* cells = reinterpret_cast<const uint8_t*>(layers.map.pixels);
  for (int y = 0; y < 256; y++) {
    for (int x = 0; x < 256; x++) cellColours.setPixel(x, y, colourOf(cells[y * 256 + x]));
  }

  struct Case {
    const char* name;
    double u[4], v[4];  // map cells at the corners: top-left, top-right, bottom-right, bottom-left
  };
  const Case cases[] = {
      {"long runs to the right", {0.25, 3.25, 3.25, 0.25}, {0.5, 0.5, 4.5, 4.5}},
      {"runs to the left", {10, -5, -5, 10}, {2, 2, 2.75, 2.75}},
      {"one cell a pixel", {0, 64, 64, 0}, {0, 0, 48, 48}},
      {"more than a cell a pixel", {3, 203, 190, -7}, {5, 9, 130, 100}},
      {"v changes along the row", {7.5, 7.5, 7.5, 7.5}, {0, 7, 9, 2}},
      {"v decreases along the row, both wrap", {250, 262, 263, 251}, {3, -4, -2, 5}},
      {"constant cell", {4.5, 4.5, 4.5, 4.5}, {1.5, 1.5, 1.5, 1.5}},
  };
  for (const Case& c : cases) {
    unsigned long long visited = 0;
    EXPECT_EQ(tilesAgainstTexels(&layers.map, plainList, &cellColours, c.u, c.v, 1, &visited), 0) << c.name;
    EXPECT_GT(visited, 0u) << c.name;
  }
}

TEST(RasterizerTilesTest, NearTexelsAreTheTexelsOfEachPixel) {
  // Near the eye a tile texel covers many pixels, and the tile filler writes
  // each texel once for all of them, never past its run. A texel texture
  // holding the tiles of an 8x8 block of map cells side by side shows, with
  // coordinates 32 times the cells', each pixel's own texel; with
  // coordinates chosen so that every step divides exactly, both fillers step
  // the same coordinates, and must show the same texels everywhere.
  Layers layers;
  PixelFormat f8(8), f16(16);
  Surface map(&f8, 256, 256), texels(&f16, 256, 256);
  uint8_t* cells = reinterpret_cast<uint8_t*>(map.pixels);
  for (int y = 0; y < 256; y++) {
    for (int x = 0; x < 256; x++) cells[y * 256 + x] = uint8_t((x % 8 + 3 * (y % 8)) % 6);
  }
  // An empty cell leaves the screen as it is.
  for (int y = 0; y < 256; y++) {
    for (int x = 0; x < 256; x++) {
      const Surface* tile = layers.tileList[cells[(y / 32) * 256 + x / 32]];
      texels.setPixel(x, y, tile ? tile->getPixel(x % 32, y % 32) : Background);
    }
  }

  struct Case {
    const char* name;
    double u0, u1;  // map cells at the left and right edges
    double v0, v1;  // map cells at the top and bottom of the left edge
    double slope;   // what v gains across a row
  };
  // Rows 64 pixels wide and 48 high: u steps (u1 - u0) / 64 a pixel, v
  // (v1 - v0) / 48 a row and slope / 64 a pixel. An eighth of a texel (1/256
  // of a cell) a pixel and less is filled texel by texel.
  const Case cases[] = {
      {"eight pixels a texel, to the right", 0.5, 0.75, 0.25, 0.4375, 0},
      {"eight pixels a texel, to the left and up", 0.75, 0.5, 0.4375, 0.25, 0},
      {"sixteen pixels a texel, v along the row too", 2.125, 2.25, 3.5, 3.6875, 0.0625},
      {"v down along the row", 2.125, 2.25, 3.5, 3.6875, -0.0625},
      {"across a cell boundary", 0.875, 1.125, 5, 5.1875, 0},
      {"on into an empty cell, eight or nine pixels a texel", 2.875, 3.109375, 5, 5.1875, 0},
      {"back into an empty cell", 4.125, 3.890625, 4, 4.1875, 0},
      {"u still", 4.5, 4.5, 6, 6.1875, 0.125},
      {"four pixels a texel", 1, 1.5, 1, 1.1875, 0},
      // Steps above an eighth of a texel: every pixel sampled, eight at a time.
      {"a texel a pixel, v along the row too", 1, 3, 2, 2.1875, 0.5},
      {"two pixels a texel, to the left, v up along the row", 5.5, 4.5, 1, 1.1875, -0.25},
  };
  for (const Case& c : cases) {
    const double u[4] = {c.u0, c.u1, c.u1, c.u0}, v[4] = {c.v0, c.v0 + c.slope, c.v1 + c.slope, c.v1};
    unsigned long long visited = 0;
    EXPECT_EQ(tilesAgainstTexels(&map, layers.tileList, &texels, u, v, 32, &visited), 0) << c.name;
    EXPECT_EQ(visited, uint64_t(Width * Height)) << c.name;
  }
}
