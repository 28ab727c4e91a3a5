#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Land.h"
#include "Rasterizer.h"
#include "SceneFixture.h"

using Game::PixelFormat;
using Game::Surface;
using scenetest::SceneFixture;

namespace {

constexpr int kFarFlags = Rasterizer::FlagPerspectiveCorrection;
constexpr int kTrackFlags = Rasterizer::FlagPerspectiveCorrection | Rasterizer::FlagTileTexture;

// Textures whose texels name their own position: texel (u, v) holds
// (v << 8) | u, so a screen pixel tells which texel reached it.
struct Textures {
  PixelFormat f16{16}, f8{8};
  Surface ground{&f16, 256, 256};
  Surface sky{&f16, 256, 256};
  Surface map{&f8, 256, 256};
  Surface narrow{&f16, 128, 256};
  std::vector<std::unique_ptr<Surface>> tileSurfaces;
  Surface* tiles[256] = {};

  Textures() {
    for (int v = 0; v < 256; v++)
      for (int u = 0; u < 256; u++) {
        ground.setPixel(u, v, Surface::Pixel((v << 8) | u));
        sky.setPixel(u, v, Surface::Pixel((v << 8) | u));
        map.setPixel(u, v, Surface::Pixel(u));  // map column = tile number; column 0 is empty
      }
    // Tile t is filled with 0xf000 | t: it cannot be mistaken for a texel.
    for (int t = 1; t < 256; t++) {
      tileSurfaces.emplace_back(new Surface(&f16, 32, 32));
      tileSurfaces.back()->clear(Surface::Pixel(0xf000 | t));
      tiles[t] = tileSurfaces.back().get();
    }
  }
};

int column(Surface::Pixel p) { return p & 0xff; }
int row(Surface::Pixel p) { return p >> 8; }

// A camera at height y looking level along heading (radians from +z toward +x).
void lookLevel(SceneFixture& scene, scalar x, scalar y, scalar z, scalar heading) {
  Vector origin(x, y, z);
  Vector dir(FPMul(FPSin(heading), 0x50000), 0, FPMul(FPCos(heading), 0x50000));
  scene.look(origin, origin + dir);
}

struct Resolution {
  int width, height;
};
const Resolution kResolutions[] = {{176, 208}, {320, 240}, {640, 480}, {1920, 1080}};

}  // namespace

TEST(LandTest, LevelCameraPutsHorizonBelowCentre) {
  Textures tex;
  for (const Resolution& r : kResolutions) {
    SCOPED_TRACE(std::to_string(r.width) + "x" + std::to_string(r.height));
    SceneFixture scene(r.width, r.height);
    lookLevel(scene, 0, 0x10000, 0, 0);
    Land land(&tex.ground, &tex.sky, kFarFlags, 2, 0x60000);
    land.render(scene.context());
    // 17 rows below the centre row on the 208-row screen, the same share of
    // the height elsewhere.
    scalar expected = FPInt(r.height / 2) + scalar(scalar64(0x110000) * r.height / 208);
    EXPECT_EQ(land.getHorizon(), expected);
    if (r.height == 208) {
      EXPECT_EQ(land.getHorizon(), FPInt(104 + 17));
    }
  }
}

TEST(LandTest, SkyRowsSitOnTheHorizon) {
  // Level camera on the 208-row screen: horizon 121.0, so the sky's top v is
  // 64.0 - 60.5 = 3.5 and each row advances half a texel row; row r shows
  // the value at y = r + 1.
  Textures tex;
  SceneFixture scene(176, 208);
  lookLevel(scene, 0, 0x10000, 0, 0);
  Land land(&tex.ground, &tex.sky, kFarFlags, 2, 0x60000);
  land.render(scene.context());
  struct Row {
    int screenRow, texelRow;
  };
  const Row rows[] = {{0, 4}, {1, 4}, {2, 5}, {60, 34}, {119, 63}, {120, 64}};
  for (const Row& r : rows) EXPECT_EQ(row(scene.screen.getPixel(88, r.screenRow)), r.texelRow) << r.screenRow;
  // Heading 0: left u = 326.05 (column 70), 81.5 texels across the width.
  EXPECT_EQ(column(scene.screen.getPixel(0, 50)), 70);
  EXPECT_EQ(column(scene.screen.getPixel(175, 50)), 151);
}

TEST(LandTest, SkyScrollsWithHeading) {
  Textures tex;
  auto skyColumns = [&](scalar heading) {
    SceneFixture scene(176, 208);
    lookLevel(scene, 0, 0x10000, 0, heading);
    Land land(&tex.ground, &tex.sky, kFarFlags, 2, 0x60000);
    land.render(scene.context());
    std::vector<int> cols;
    for (int x = 0; x < 176; x += 25) cols.push_back(column(scene.screen.getPixel(x, 50)));
    return cols;
  };
  std::vector<int> zero = skyColumns(0);
  std::vector<int> one = skyColumns(0x10000);
  std::vector<int> half = skyColumns(PI);
  for (size_t i = 0; i < zero.size(); i++) {
    SCOPED_TRACE(i);
    // One radian scrolls about 81.5 texels the other way.
    int shift = (zero[i] - one[i] + 256) % 256;
    EXPECT_TRUE(shift == 81 || shift == 82) << shift;
    // Half a turn scrolls 256.08 texels: the same picture (a full turn shows it twice).
    int back = (half[i] - zero[i] + 256) % 256;
    EXPECT_TRUE(back == 0 || back == 1) << back;
  }
}

TEST(LandTest, FarLayerScrollsAtOneSixthOfTheCamera) {
  Textures tex;
  auto texelAt = [&](scalar x, Surface* texture, Surface** tiles, int flags, int scale, scalar depth, int sx, int sy) {
    SceneFixture scene(176, 208);
    scene.rasterizer()->setTextureTileList(tiles);
    scene.look(Vector(x, 0x8000, 0), Vector(x, 0, 0x20000));
    Land land(texture, tiles ? nullptr : &tex.sky, flags, scale, depth);
    land.render(scene.context());
    return scene.screen.getPixel(sx, sy);
  };
  struct Point {
    int x, y;
  };
  for (Point p : {Point{88, 150}, Point{20, 200}, Point{150, 120}}) {
    SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
    // Far layer: 6.0 along x is one world unit at depth 6.0, 32 texels.
    Surface::Pixel a = texelAt(0, &tex.ground, nullptr, kFarFlags, 2, 0x60000, p.x, p.y);
    Surface::Pixel b = texelAt(0x60000, &tex.ground, nullptr, kFarFlags, 2, 0x60000, p.x, p.y);
    int du = (column(b) - column(a) + 256) % 256;
    EXPECT_GE(du, 31);
    EXPECT_LE(du, 33);
    EXPECT_LE(std::abs(row(b) - row(a)), 1);
    // Track layer: 6.0 along x is 48 map cells.
    Surface::Pixel c = texelAt(0, &tex.map, tex.tiles, kTrackFlags, 4, 0x10000, p.x, p.y);
    Surface::Pixel d = texelAt(0x60000, &tex.map, tex.tiles, kTrackFlags, 4, 0x10000, p.x, p.y);
    ASSERT_EQ(c & 0xf000, 0xf000);
    ASSERT_EQ(d & 0xf000, 0xf000);
    int dc = ((d & 0xff) - (c & 0xff) + 256) % 256;
    EXPECT_GE(dc, 47);
    EXPECT_LE(dc, 49);
  }
}

TEST(LandTest, EmptyMapCellsLeaveTheFarGroundVisible) {
  Textures tex;
  PixelFormat f8(8);
  Surface emptyMap(&f8, 256, 256);
  Surface halfMap(&f8, 256, 256);
  for (int v = 0; v < 256; v++)
    for (int u = 0; u < 256; u++) halfMap.setPixel(u, v, (u & 1) ? 7 : 0);

  auto frame = [&](Surface* map, bool withTrack, scalar* horizonOut) {
    auto scene = std::make_unique<SceneFixture>(176, 208);
    scene->rasterizer()->setTextureTileList(tex.tiles);
    scene->look(Vector(0x12345, 0x6000, -0x23456), Vector(0x20000, 0, 0x30000));
    Land far(&tex.ground, &tex.sky, kFarFlags, 2, 0x60000);
    Land track(map, nullptr, kTrackFlags, 4, 0x10000);
    far.render(scene->context());
    if (withTrack) track.render(scene->context());
    if (horizonOut) *horizonOut = track.getHorizon();
    return scene;
  };
  scalar horizon = 0;
  auto farOnly = frame(&emptyMap, false, nullptr);
  auto withEmpty = frame(&emptyMap, true, &horizon);
  const int hazeTop = horizon >> 16;
  ASSERT_GT(hazeTop, 0);
  int hazeChanged = 0;
  for (int y = 0; y < 208; y++)
    for (int x = 0; x < 176; x++) {
      Surface::Pixel a = farOnly->screen.getPixel(x, y), b = withEmpty->screen.getPixel(x, y);
      if (y < hazeTop || y >= hazeTop + 16) {
        ASSERT_EQ(a, b) << x << "," << y;
      } else {
        hazeChanged += a != b;
      }
    }
  EXPECT_GT(hazeChanged, 0);

  // Half the cells filled: tile 7 where the map is odd, far ground elsewhere.
  auto withHalf = frame(&halfMap, true, nullptr);
  int tile = 0, ground = 0;
  for (int y = hazeTop + 16; y < 207; y++)
    for (int x = 0; x < 176; x++) {
      Surface::Pixel p = withHalf->screen.getPixel(x, y);
      if (p == (0xf000 | 7)) {
        tile++;
      } else {
        ASSERT_EQ(p, farOnly->screen.getPixel(x, y)) << x << "," << y;
        ground++;
      }
    }
  EXPECT_GT(tile, 1000);
  EXPECT_GT(ground, 1000);
  // The ground renderer leaves the rasterizer flags as it found them minus its own.
  EXPECT_EQ(withHalf->rasterizer()->flags, 0);
}

TEST(LandTest, HazeTable) {
  struct Case {
    const char* name;
    PixelFormat format;
    Surface::Pixel fill;
    int height, top, rows;
    std::vector<Surface::Pixel> expected;  // rows top .. top + expected.size() - 1
  };
  const PixelFormat f444(16);
  const PixelFormat f565 = Game::rgb565Format();
  std::vector<Case> cases = {
      {"4:4:4, 16 rows", f444, 0x0123, 208, 100, 16,
       {0x089a, 0x089a, 0x0789, 0x0789, 0x0678, 0x0678, 0x0567, 0x0567, 0x0456, 0x0456, 0x0345, 0x0345, 0x0234,
        0x0234, 0x0123, 0x0123, 0x0123}},
      {"4:4:4 saturates each field", f444, 0x0f9c, 208, 0, 16,
       {0x0fff, 0x0fff, 0x0fff, 0x0fff, 0x0fef, 0x0fef, 0x0fdf, 0x0fdf, 0x0fcf, 0x0fcf, 0x0fbe, 0x0fbe, 0x0fad,
        0x0fad, 0x0f9c, 0x0f9c}},
      {"upper bits outside the fields survive", f444, 0xa000, 208, 10, 16,
       {0xa777, 0xa777, 0xa666, 0xa666, 0xa555, 0xa555, 0xa444, 0xa444, 0xa333, 0xa333, 0xa222, 0xa222, 0xa111,
        0xa111, 0xa000, 0xa000}},
      {"5:6:5", f565, 0x0000, 208, 5, 16,
       {0x38e7, 0x38e7, 0x30c6, 0x30c6, 0x28a5, 0x28a5, 0x2084, 0x2084, 0x1863, 0x1863, 0x1042, 0x1042, 0x0821,
        0x0821, 0x0000, 0x0000}},
      {"5:6:5 saturates", f565, 0xffdf, 208, 5, 16,
       {0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff,
        0xffff, 0xffdf, 0xffdf}},
      // 240 rows, band from row 230: only rows 230 .. 239 are touched.
      {"clipped at the bottom", f444, 0x0000, 240, 230, 18,
       {0x0777, 0x0777, 0x0777, 0x0666, 0x0666, 0x0555, 0x0555, 0x0444, 0x0444, 0x0333}},
      // A band of 18 rows spreads the same 16 steps: c = 15 - i * 16 / 18.
      {"18-row band", f444, 0x0000, 240, 0, 18,
       {0x0777, 0x0777, 0x0777, 0x0666, 0x0666, 0x0555, 0x0555, 0x0444, 0x0444, 0x0333, 0x0333, 0x0333, 0x0222,
        0x0222, 0x0111, 0x0111, 0x0000, 0x0000, 0x0000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PixelFormat f = c.format;
    Surface s(&f, 3, c.height);
    s.clear(c.fill);
    Land::renderHaze(&s, 3, c.height, c.top, c.rows);
    for (int y = 0; y < c.height; y++) {
      Surface::Pixel want = c.fill;
      if (y >= c.top && size_t(y - c.top) < c.expected.size()) want = c.expected[size_t(y - c.top)];
      for (int x = 0; x < 3; x++) ASSERT_EQ(s.getPixel(x, y), want) << "row " << y;
    }
  }
}

// Every pixel value under every add the band makes, on rows wide enough to
// be brightened several pixels at a time and with pixels left over, in
// formats whose fields are wide, narrow (one bit, below the add) or laid out
// unusually: each field of each pixel saturates on its own.
TEST(LandTest, HazeBrightensEveryPixelValueFieldByField) {
  const struct {
    const char* name;
    PixelFormat format;
  } formats[] = {
      {"5:6:5", PixelFormat(16, 0xf800, 11, 0x07e0, 5, 0x001f, 0)},
      {"4:4:4", PixelFormat(16)},
      {"5:5:5", PixelFormat(16, 0x7c00, 10, 0x03e0, 5, 0x001f, 0)},
      {"4:8:1, blue lowest", PixelFormat(16, 0xf000, 12, 0x0ff0, 4, 0x0001, 0)},
      {"fields out of order", PixelFormat(16, 0x001f, 0, 0x03e0, 5, 0xfc00, 10)},
  };
  constexpr int W = 259, H = 256;
  for (const auto& c : formats) {
    SCOPED_TRACE(c.name);
    PixelFormat f = c.format;
    Surface s(&f, W, H);
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++) s.pixels[y * W + x] = Surface::Pixel((y * W + x) * 97);
    Land::renderHaze(&s, W, H, 0, H);
    const uint32_t masks[3] = {uint32_t(f.rmask), uint32_t(f.gmask), uint32_t(f.bmask)};
    const int shifts[3] = {f.rshift, f.gshift, f.bshift};
    for (int y = 0; y < H; y++) {
      const uint32_t add = uint32_t(15 - y * 16 / H) >> 1;
      for (int x = 0; x < W; x++) {
        const uint32_t before = Surface::Pixel((y * W + x) * 97);
        uint32_t want = before & ~(masks[0] | masks[1] | masks[2]);
        for (int k = 0; k < 3; k++) {
          const uint32_t field = (before & masks[k]) + (add << shifts[k]);
          want |= field > masks[k] ? masks[k] : field;
        }
        ASSERT_EQ(s.pixels[y * W + x], Surface::Pixel(want)) << x << "," << y << " from " << before;
      }
    }
  }
}

TEST(LandTest, NoHazeUnderASkyLayer) {
  Textures tex;
  SceneFixture scene(176, 208);
  lookLevel(scene, 0, 0x10000, 0, 0);
  PixelFormat f16(16);
  Surface flat(&f16, 128, 128);  // not 256 wide: flat ground in the rasterizer's colour
  scene.rasterizer()->setColor(0x0222);
  Land far(&flat, &tex.sky, kFarFlags, 2, 0x60000);
  far.render(scene.context());
  const int top = far.getHorizon() >> 16;
  for (int y = top; y < 207; y++) ASSERT_EQ(scene.screen.getPixel(10, y), 0x0222) << y;
  // The same flat ground as a track layer gets the haze.
  Land track(&flat, nullptr, kFarFlags, 4, 0x10000);
  track.render(scene.context());
  EXPECT_EQ(scene.screen.getPixel(10, top), 0x0999);
  EXPECT_EQ(scene.screen.getPixel(10, top + 16), 0x0222);
}

// Cameras the game never uses: the renderer must stay inside the screen and
// draw something sensible or nothing.
TEST(LandTest, DegenerateCameras) {
  struct Case {
    const char* name;
    Vector origin, target;
    scalar horizon;  // expected: -1 for the last row, -2 for any
    bool groundDrawn;
  };
  const Case cases[] = {
      {"pitched far down", Vector(0, 0x50000, 0), Vector(0, 0, 0x10000), 0, true},
      {"straight down", Vector(0, 0x50000, 0), Vector(0, 0, 0), 0, true},
      {"straight down, a hair off", Vector(0, 0x50000, 0), Vector(1, 0, 0), 0, true},
      {"straight up", Vector(0, 0x10000, 0), Vector(0, 0x50000, 0), -1, false},
      {"pitched far up", Vector(0, 0x10000, 0), Vector(0, 0x50000, 0x8000), -1, false},
      // No direction: the horizon goes to the last row, which the ground
      // (looking along +z from above it) still fills.
      {"eye on the target", Vector(0, 0x10000, 0), Vector(0, 0x10000, 0), -1, true},
      {"below the ground", Vector(0, -0x10000, 0), Vector(0, -0x10000, 0x50000), -2, false},
      // The bottom rays meet the plane nearer than 128 raw: the inverse depth
      // would divide by zero.
      {"a hair above the ground", Vector(0, 100, 0), Vector(0, -0x8000, 0x10000), -2, false},
  };
  Textures tex;
  for (const Resolution& r : kResolutions) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(r.width) + "x" + std::to_string(r.height));
      // Every 16-bit value is some texel, so untouched pixels are found by
      // drawing over two different backgrounds.
      std::unique_ptr<SceneFixture> scenes[2];
      scalar horizon = 0;
      for (int k = 0; k < 2; k++) {
        scenes[k] = std::make_unique<SceneFixture>(r.width, r.height);
        SceneFixture& scene = *scenes[k];
        scene.screen.clear(k ? 0x1234 : 0xfedc);
        scene.rasterizer()->setTextureTileList(tex.tiles);
        scene.look(c.origin, c.target);
        Land far(&tex.ground, &tex.sky, kFarFlags, 2, 0x60000);
        far.render(scene.context());
        horizon = far.getHorizon();
        Land track(&tex.map, nullptr, kTrackFlags, 4, 0x10000);
        track.render(scene.context());
        EXPECT_EQ(track.getHorizon(), horizon);
      }
      const scalar h = FPInt(r.height - 1);
      if (c.horizon != -2) {
        EXPECT_EQ(horizon, c.horizon == -1 ? h : c.horizon);
      }
      EXPECT_GE(horizon, 0);
      EXPECT_LE(horizon, h);
      int untouched = 0;
      for (int y = 0; y < r.height; y++)
        for (int x = 0; x < r.width; x++) untouched += scenes[0]->screen.getPixel(x, y) != scenes[1]->screen.getPixel(x, y);
      if (c.groundDrawn) {
        EXPECT_EQ(untouched, 0);  // the last row included
      } else {
        // Sky rows only; below them nothing is drawn (the haze changes the
        // background there, so it still differs).
        EXPECT_EQ(untouched, (r.height - (horizon >> 16)) * r.width);
      }
    }
  }
}

TEST(LandTest, TexturesOfTheWrongWidthDrawFlat) {
  PixelFormat f16(16), f8(8);
  Surface narrowGround(&f16, 255, 256), narrowSky(&f16, 512, 256), shortMap(&f8, 256, 16);
  Textures tex;
  SceneFixture scene(176, 208);
  scene.rasterizer()->setTextureTileList(tex.tiles);
  scene.rasterizer()->setColor(0x0444);
  lookLevel(scene, 0, 0x10000, 0, 0x4000);
  Land far(&narrowGround, &narrowSky, kFarFlags, 2, 0x60000);
  far.render(scene.context());
  EXPECT_EQ(scene.countPixels(0x0444), 176 * 208);
  Land track(&shortMap, nullptr, kTrackFlags, 4, 0x10000);
  track.render(scene.context());
  Land none(nullptr, nullptr, kTrackFlags, 4, 0x10000);
  none.render(scene.context());
}

// The track layer far from the origin: the ground points times the inverse
// depth pass 32 bits about 14.5 units out under a chase camera, and the map's
// last cells streaked (about 80 % of the pixels wrong). A map that repeats
// every 128 cells (16 units) shows the same picture from a camera 16 units
// on, but for the rounding of cell edges, which the far positions keep fewer
// bits of (up to about 11 % of the pixels at 1920x1080).
TEST(LandTest, TrackLayerIsCleanToTheMapEdge) {
  Textures tex;
  PixelFormat f8(8);
  Surface map(&f8, 256, 256);
  for (int v = 0; v < 256; v++)
    for (int u = 0; u < 256; u++) map.setPixel(u, v, Surface::Pixel(1 + ((u + 3 * v) & 127)));
  for (const Resolution& r : kResolutions) {
    // The chase camera's pitch: 0.375 up, looking at the ground about half a
    // unit ahead.
    auto frame = [&](const Vector& shift) {
      auto scene = std::make_unique<SceneFixture>(r.width, r.height);
      scene->rasterizer()->setTextureTileList(tex.tiles);
      scene->look(Vector(0x4000, 0x6000, 0x8000) + shift, Vector(0xa000, 0, 0xe000) + shift);
      Land track(&map, nullptr, kTrackFlags, 4, 0x10000);
      track.render(scene->context());
      return scene;
    };
    auto atOrigin = frame(Vector(0, 0, 0));
    for (const Vector& shift : {Vector(0x100000, 0, 0), Vector(0, 0, 0x100000), Vector(-0x100000, 0, -0x100000)}) {
      SCOPED_TRACE(testing::Message() << r.width << "x" << r.height << " shifted " << (shift.x >> 16) << ","
                                      << (shift.z >> 16));
      auto far = frame(shift);
      int differ = 0;
      for (int y = 0; y < r.height; y++)
        for (int x = 0; x < r.width; x++) differ += atOrigin->screen.getPixel(x, y) != far->screen.getPixel(x, y);
      EXPECT_LT(differ * 5, r.width * r.height);
    }
  }
}
