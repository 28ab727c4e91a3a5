#include <gtest/gtest.h>

#include <climits>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "FixedPointMath.h"
#include "Rasterizer.h"
#include "engine/Video.h"

using Game::PixelFormat;
using Game::Surface;
typedef PixelFormat::Pixel Pixel;

namespace {

constexpr Pixel Background = 0x0123;
constexpr Pixel Canary = 0xdead;
constexpr int Guard = 4096;

// A 16-bit screen inside a larger buffer: the pixels before and after it hold
// a canary, so any write outside the surface shows.
class Screen {
public:
  PixelFormat format{16};
  std::vector<Pixel> memory;
  std::unique_ptr<Surface> surface;

  Screen(int w, int h) : memory(size_t(w) * h + 2 * Guard, Canary) {
    surface = std::make_unique<Surface>(&format, memory.data() + Guard, w, h);
    surface->clear(Background);
  }
  Pixel at(int x, int y) const { return surface->getPixel(x, y); }
  bool guardsIntact() const {
    for (int i = 0; i < Guard; i++) {
      if (memory[i] != Canary || memory[memory.size() - 1 - i] != Canary) return false;
    }
    return true;
  }
  // First column and pixel count of the pixels of a row that are not the
  // background (-1, 0 for none); fails on a gap inside the run.
  std::pair<int, int> run(int y, Pixel background = Background) const {
    int first = -1, count = 0;
    for (int x = 0; x < surface->width; x++) {
      if (at(x, y) == background) continue;
      if (first < 0) first = x;
      EXPECT_EQ(x, first + count) << "gap in row " << y;
      count++;
    }
    return {first, count};
  }
  int drawnPixels() const {
    int n = 0;
    for (int y = 0; y < surface->height; y++) {
      for (int x = 0; x < surface->width; x++) n += at(x, y) != Background;
    }
    return n;
  }
};

// A 256x256 texture whose texel at row r, column c holds r * 256 + c, so a
// drawn pixel names the texel it came from.
std::unique_ptr<Surface> makeCoordinateTexture(int w = 256, int h = 256) {
  PixelFormat f(16);
  auto t = std::make_unique<Surface>(&f, w, h);
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) t->setPixel(x, y, Pixel((y & 0xff) * 256 + (x & 0xff)));
  }
  return t;
}

struct V {
  double x, y, u, v;
  scalar invz;
};

scalar fx(double d) { return scalar(d * 65536.0); }

void drawPolygon(Rasterizer& r, std::initializer_list<V> vertices) {
  r.beginPolygon();
  for (const V& v : vertices) {
    r.setInvZ(v.invz);
    r.setTexCoord(fx(v.u), fx(v.v));
    r.addVertex(fx(v.x), fx(v.y));
  }
  r.endPolygon();
}

void drawFlat(Rasterizer& r, std::initializer_list<V> vertices, Pixel color = 0x0fff) {
  r.setTexture(nullptr);
  r.setColor(color);
  drawPolygon(r, vertices);
}

}  // namespace

TEST(RasterizerTest, ConstructionDefaults) {
  Screen s(20, 10);
  Rasterizer r(s.surface.get());
  EXPECT_EQ(r.flags, Rasterizer::FlagPerspectiveCorrection);
  EXPECT_EQ(r.texture, nullptr);
  EXPECT_EQ(r.textureTileList, nullptr);
  EXPECT_EQ(r.color, 0xffff);
  EXPECT_EQ(r.currentVertex, 0);
  EXPECT_FALSE(r.initialEdgeFlag);
  EXPECT_EQ(r.minY, 0);
  EXPECT_EQ(r.maxY, 10);
  EXPECT_EQ(r.edge[3].offset, s.surface->pixels + 3 * 20);
}

TEST(RasterizerTest, BeginPolygonResetsTouchedRows) {
  Screen s(20, 10);
  Rasterizer r(s.surface.get());
  r.beginPolygon();
  for (int y = 0; y < 10; y++) {
    EXPECT_EQ(r.edge[y].x1, 21 << 16);
    EXPECT_EQ(r.edge[y].x2, -1);
  }
  EXPECT_EQ(r.minY, 10);
  EXPECT_EQ(r.maxY, 0);
}

// Row r receives the edges at y = r + 1: rows 10 to 18, row 10 nine pixels
// wide, row 18 one, and row 19 a zero-width span that draws nothing.
TEST(RasterizerTest, FlatTriangleRows) {
  Screen s(32, 32);
  Rasterizer r(s.surface.get());
  drawFlat(r, {{10, 10, 0, 0, 0}, {20, 10, 0, 0, 0}, {10, 20, 0, 0, 0}});
  for (int y = 0; y < 32; y++) {
    auto run = s.run(y);
    // Pixel (X, y) is drawn when (X + 1, y + 1) lies inside: X + 1 in
    // (10, 29 - y].
    if (y >= 10 && y <= 18) {
      EXPECT_EQ(run.first, 10) << "row " << y;
      EXPECT_EQ(run.second, 19 - y) << "row " << y;
    } else {
      EXPECT_EQ(run.second, 0) << "row " << y;
    }
  }
  EXPECT_EQ(r.minY, 10);
  EXPECT_EQ(r.maxY, 20);
  EXPECT_EQ(s.at(10, 10), 0x0fff);
  EXPECT_EQ(r.pixelCount, 45u);  // 9 + 8 + ... + 1
}

// Fractional tops: the edge is sampled at the next row boundary below y1, so
// row 10 of an edge starting at y = 10.5 sits half a pixel along it.
TEST(RasterizerTest, SubpixelPrestepOfEdges) {
  Screen s(40, 40);
  Rasterizer r(s.surface.get());
  drawFlat(r, {{10, 10.5, 0, 0, 0}, {30, 10.5, 0, 0, 0}, {10, 30.5, 0, 0, 0}});
  struct Row {
    int y, first, count;
  };
  // x2 at row y is 29.5 - (y - 10); the span is floor(x2) - 10 pixels.
  const Row rows[] = {{9, -1, 0}, {10, 10, 19}, {11, 10, 18}, {20, 10, 9}, {28, 10, 1}, {29, -1, 0}, {30, -1, 0}};
  for (const Row& row : rows) {
    auto run = s.run(row.y);
    EXPECT_EQ(run.first, row.first) << "row " << row.y;
    EXPECT_EQ(run.second, row.count) << "row " << row.y;
  }
}

TEST(RasterizerTest, QuadAndPentagonCloseToTheFirstVertex) {
  {
    Screen s(32, 32);
    Rasterizer r(s.surface.get());
    drawFlat(r, {{4, 4, 0, 0, 0}, {12, 4, 0, 0, 0}, {12, 12, 0, 0, 0}, {4, 12, 0, 0, 0}});
    for (int y = 0; y < 32; y++) {
      auto run = s.run(y);
      // Columns and rows 4 to 11: the pixels whose bottom-right corner lies
      // inside.
      EXPECT_EQ(run.second, y >= 4 && y < 12 ? 8 : 0) << "row " << y;
      if (run.second) {
        EXPECT_EQ(run.first, 4);
      }
    }
  }
  {
    // A(10,0) B(20,10) C(20,20) D(0,20) E(0,10): the closing edge E-A makes
    // the upper left slope.
    Screen s(32, 32);
    Rasterizer r(s.surface.get());
    drawFlat(r, {{10, 0, 0, 0, 0}, {20, 10, 0, 0, 0}, {20, 20, 0, 0, 0}, {0, 20, 0, 0, 0}, {0, 10, 0, 0, 0}});
    for (int y = 0; y < 32; y++) {
      auto run = s.run(y);
      if (y < 10) {
        EXPECT_EQ(run.first, 9 - y) << "row " << y;
        EXPECT_EQ(run.second, 2 * y + 2) << "row " << y;
      } else if (y < 20) {
        EXPECT_EQ(run.first, 0) << "row " << y;
        EXPECT_EQ(run.second, 20) << "row " << y;
      } else {
        EXPECT_EQ(run.second, 0) << "row " << y;
      }
    }
  }
}

TEST(RasterizerTest, FewerThanThreeVerticesDrawNothing) {
  Screen s(32, 32);
  Rasterizer r(s.surface.get());
  r.setColor(0x0fff);
  r.beginPolygon();
  r.endPolygon();
  drawFlat(r, {{5, 5, 0, 0, 0}});
  drawFlat(r, {{5, 5, 0, 0, 0}, {20, 25, 0, 0, 0}});
  EXPECT_EQ(s.drawnPixels(), 0);
}

// Pixel (X, Y) is drawn when (X + 1, Y + 1) lies inside, whatever the filler:
// thin shapes draw the pixels whose corner they hold, and only those.
TEST(RasterizerTest, ThinPolygons) {
  auto texture = makeCoordinateTexture();
  struct Case {
    const char* name;
    std::initializer_list<V> outline;
    int pixels;
    int row, first;  // a drawn row and its first column
  };
  const Case cases[] = {
      // 0.9 pixel tall within one row: it holds no pixel's corner.
      {"short", {{2, 10, 0, 0, 0}, {20, 10.05, 0, 0, 0}, {11, 10.95, 0, 0, 0}}, 0, 0, 0},
      // 0.8 pixel tall across the line y = 11: row 10, x from 6.5 to 15.5.
      {"short across a row", {{2, 10.6, 0, 0, 0}, {20, 10.6, 0, 0, 0}, {11, 11.4, 0, 0, 0}}, 9, 10, 6},
      // 0.3 pixel wide and five rows tall, within one column: nothing.
      {"sliver", {{10, 10, 0, 0, 0}, {10.3, 10, 0, 0, 0}, {10.3, 15, 0, 0, 0}, {10, 15, 0, 0, 0}}, 0, 0, 0},
      // The same across the line x = 11: one pixel a row.
      {"sliver across a column", {{10.8, 10, 0, 0, 0}, {11.1, 10, 0, 0, 0}, {11.1, 15, 0, 0, 0}, {10.8, 15, 0, 0, 0}},
       5, 12, 10},
  };
  for (const Case& c : cases) {
    for (bool textured : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (textured ? ", textured" : ", flat"));
      Screen s(32, 32);
      Rasterizer r(s.surface.get());
      r.flags = 0;
      r.setTexture(textured ? texture.get() : nullptr);
      drawPolygon(r, c.outline);
      EXPECT_EQ(s.drawnPixels(), c.pixels);
      EXPECT_EQ(r.pixelCount, static_cast<unsigned long long>(c.pixels));
      if (c.pixels) {
        EXPECT_EQ(s.run(c.row).first, c.first);
      }
    }
  }
}

TEST(RasterizerTest, SetTextureKeepsOnly256WideSurfaces) {
  Screen s(32, 32);
  Rasterizer r(s.surface.get());
  auto narrow = makeCoordinateTexture(128, 256);
  auto good = makeCoordinateTexture();
  r.setTexture(good.get());
  EXPECT_EQ(r.texture, good.get());
  r.setTexture(narrow.get());
  EXPECT_EQ(r.texture, nullptr);
  // The next polygon is flat in the current colour.
  r.flags = 0;
  r.setColor(0x0abc);
  drawPolygon(r, {{0, 0, 0, 0, 0}, {10, 0, 5, 0, 0}, {10, 10, 5, 5, 0}, {0, 10, 0, 5, 0}});
  EXPECT_EQ(s.at(3, 3), 0x0abc);
  EXPECT_EQ(s.at(9, 9), 0x0abc);
}

// Texture coordinates are in texels and wrap every 256; the start of each
// span is presteped to the first pixel boundary right of x1.
TEST(RasterizerTest, AffineTexelAddressing) {
  auto texture = makeCoordinateTexture();
  struct Case {
    const char* name;
    double x0, x1, u0, u1, v;
    int column;      // screen column checked
    Pixel expected;  // texel row * 256 + column
  };
  const Case cases[] = {
      {"u 300 wraps to 44", 0, 10, 300, 300, 7, 4, 7 * 256 + 44},
      {"v 300 wraps to row 44", 0, 10, 3, 3, 300, 4, 44 * 256 + 3},
      {"negative u wraps", 0, 10, -1, -1, 0, 4, 255},
      {"prestep by half a pixel, first", 10.5, 20.5, 0, 10, 0, 10, 0},
      {"prestep by half a pixel, second", 10.5, 20.5, 0, 10, 0, 11, 1},
      {"prestep by half a pixel, last", 10.5, 20.5, 0, 10, 0, 19, 9},
      // An integral x1 is presteped by a whole pixel: column c samples u at c + 1.
      {"two texels a pixel", 0, 10, 0, 20, 0, 3, 8},
  };
  for (const Case& c : cases) {
    Screen s(32, 16);
    Rasterizer r(s.surface.get());
    r.flags = 0;
    r.setTexture(texture.get());
    drawPolygon(r, {{c.x0, 2, c.u0, c.v, 0}, {c.x1, 2, c.u1, c.v, 0}, {c.x1, 8, c.u1, c.v, 0}, {c.x0, 8, c.u0, c.v, 0}});
    EXPECT_EQ(s.at(c.column, 4), c.expected) << c.name;
  }
  // The span from 10.5 to 20.5 covers columns 10 to 19.
  Screen s(32, 16);
  Rasterizer r(s.surface.get());
  r.flags = 0;
  r.setTexture(texture.get());
  drawPolygon(r, {{10.5, 2, 0, 0, 0}, {20.5, 2, 10, 0, 0}, {20.5, 8, 10, 0, 0}, {10.5, 8, 0, 0, 0}});
  EXPECT_EQ(s.run(4), std::make_pair(10, 10));
}

// A span along one texture row (v the same at both ends, as in every sky
// row) is drawn by a filler of its own: it must show the texels the general
// one shows when v changes by too little to leave the row, at every length
// (odd and even), with u running either way and wrapping, on any row. A row
// that repeats the row above is copied from it: rows that start elsewhere
// (shift: the bottom corners lie that far right of the top ones) are not.
TEST(RasterizerTest, SpansAlongOneTextureRowShowTheSameTexels) {
  auto texture = makeCoordinateTexture();
  const struct {
    const char* name;
    double x0, x1, u0, u1, v;
    double shift;
  } cases[] = {
      {"one pixel", 3.5, 4.5, 10, 11, 7.25, 0},  {"two pixels", 3.5, 5.5, 10, 12, 7.25, 0},
      {"three pixels", 3, 6, 10, 13, 7.25, 0},   {"eight pixels", 0.25, 8.25, 0, 40, 7.25, 0},
      {"u runs back", 2, 29, 200, 150, 100, 0},  {"u wraps past 256", 1.5, 30.5, 240, 290, 3.5, 0},
      {"negative u", 0, 31, -20, 5, 12, 0},      {"negative v: row 255", 4, 23, 10, 50, -0.5, 0},
      {"v 300: row 44", 4, 27, 0, 23, 300.5, 0}, {"reaches past the screen", -7.5, 40.5, 0, 48, 9, 0},
      {"each row a pixel right", 1, 20, 10, 29, 7.25, 6}, {"each row half a pixel right", 1, 20, 10, 29, 7.25, 3},
      {"each row a pixel left", 7, 26, 10, 29, 7.25, -6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A quarter of a texel down the row: the general filler, the same row.
    const double rise = 0.25;
    Screen s(32, 16), reference(32, 16);
    Rasterizer r(s.surface.get());
    r.flags = 0;
    r.setTexture(texture.get());
    drawPolygon(r, {{c.x0, 2, c.u0, c.v, 0},
                    {c.x1, 2, c.u1, c.v, 0},
                    {c.x1 + c.shift, 8, c.u1, c.v, 0},
                    {c.x0 + c.shift, 8, c.u0, c.v, 0}});
    Rasterizer g(reference.surface.get());
    g.flags = 0;
    g.setTexture(texture.get());
    drawPolygon(g, {{c.x0, 2, c.u0, c.v, 0},
                    {c.x1, 2, c.u1, c.v + rise, 0},
                    {c.x1 + c.shift, 8, c.u1, c.v + rise, 0},
                    {c.x0 + c.shift, 8, c.u0, c.v, 0}});
    for (int y = 0; y < 16; y++)
      for (int x = 0; x < 32; x++) ASSERT_EQ(s.at(x, y), reference.at(x, y)) << x << "," << y;
    EXPECT_GT(s.drawnPixels(), 0);
  }
}

// The projection hands the rasterizer u * invz with invz = -2^31 / (z >> 7);
// the span divides it back: a texture coordinate of 10.0 arrives as -20.0 at
// depth 2.0 and as about -19.97 at depth 3.0, column 236 both times.
TEST(RasterizerTest, PerspectiveDivision) {
  auto texture = makeCoordinateTexture();
  struct Case {
    scalar uz, invz;
    Pixel expected;
  };
  const Case cases[] = {
      {327680, -2097152, 236},  // depth 2.0: uz = FPMul(FPDiv(1.0, 2.0), 10.0)
      {218240, -1398101, 236},  // depth 3.0
      {0, -2097152, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FPHighPrecDiv(c.uz, c.invz) >> 16, c.uz ? -20 : 0);
    Screen s(32, 16);
    Rasterizer r(s.surface.get());
    r.setTexture(texture.get());
    r.beginPolygon();
    const scalar corners[4][2] = {{0, 2}, {20, 2}, {20, 10}, {0, 10}};
    for (const auto& p : corners) {
      r.setInvZ(c.invz);
      r.setTexCoord(c.uz, 0);
      r.addVertex(FPInt(p[0]), FPInt(p[1]));
    }
    r.endPolygon();
    EXPECT_EQ(s.at(5, 5), c.expected) << "uz " << c.uz;
  }
  EXPECT_EQ(FPHighPrecDiv(218240, -1398101), -1308800);
}

// In tile mode the texture is a map of tile numbers; each map cell is one unit
// of texture coordinate showing a 32x32 tile, tile 0 leaves the screen alone
// and the map wraps every 256 cells.
TEST(RasterizerTest, TileMap) {
  PixelFormat f8(8), f16(16);
  Surface map(&f8, 256, 256);
  std::vector<std::unique_ptr<Surface>> tiles;
  Surface* tileList[256] = {};
  for (int i = 1; i <= 3; i++) {
    tiles.push_back(std::make_unique<Surface>(&f16, 32, 32));
    for (int y = 0; y < 32; y++) {
      for (int x = 0; x < 32; x++) tiles.back()->setPixel(x, y, Pixel(i * 0x1000 + y * 32 + x));
    }
    tileList[i] = tiles.back().get();
  }
  // Tile 4 is too narrow to be addressed as a 32x32 tile: it is not drawn.
  Surface narrowTile(&f16, 16, 32);
  narrowTile.clear(0x0777);
  tileList[4] = &narrowTile;
  auto cell = [&](int x, int y, int t) { reinterpret_cast<uint8_t*>(map.pixels)[y * 256 + x] = uint8_t(t); };
  cell(0, 0, 1);
  cell(1, 0, 0);
  cell(2, 0, 2);
  cell(3, 0, 4);
  cell(255, 5, 3);

  struct Case {
    const char* name;
    double u, v;  // texture coordinate in map cells, constant over the polygon
    Pixel expected;
  };
  const Case cases[] = {
      {"cell (0,0) texel (0,0)", 0, 0, 0x1000},
      {"cell (0,0) texel (16,8)", 0.5, 0.25, 0x1000 + 8 * 32 + 16},
      {"cell (0,0) last texel", 0.999, 0.999, 0x1000 + 31 * 32 + 31},
      {"tile 0 leaves the screen", 1.5, 0, Background},
      {"cell (2,0)", 2, 0, 0x2000},
      {"unusable tile leaves the screen", 3, 0, Background},
      {"u wraps every 256 cells", -253.75, 0, 0x2000 + 8},
      {"negative v wraps", 255, -251, 0x3000},
  };
  for (const Case& c : cases) {
    Screen s(16, 16);
    Rasterizer r(s.surface.get());
    r.flags = Rasterizer::FlagPerspectiveCorrection | Rasterizer::FlagTileTexture;
    r.setTexture(&map);
    r.setTextureTileList(tileList);
    // invz = -2^31 / (1.0 >> 7): the span division turns uz back into -2u.
    const scalar invz = -4194304;
    r.beginPolygon();
    const int corners[4][2] = {{0, 0}, {15, 0}, {15, 15}, {0, 15}};
    for (const auto& p : corners) {
      r.setInvZ(invz);
      // FPHighPrecDiv(uz, invz) = -2 uz, so uz = -u / 2.
      r.setTexCoord(fx(-c.u / 2), fx(-c.v / 2));
      r.addVertex(FPInt(p[0]), FPInt(p[1]));
    }
    r.endPolygon();
    EXPECT_EQ(s.at(7, 7), c.expected) << c.name;
  }
}

TEST(RasterizerTest, FillerChoice) {
  auto texture = makeCoordinateTexture();
  PixelFormat f8(8);
  Surface map(&f8, 256, 256);
  reinterpret_cast<uint8_t*>(map.pixels)[0] = 1;
  Surface* tileList[256] = {};
  struct Case {
    const char* name;
    int flags;
    bool tileList;
    Pixel expected;  // u = 10.0 everywhere, texel row 0
  };
  // Affine reads u as given (column 10); perspective divides by invz first
  // (10.0 at invz -2^22 becomes -20.0, column 236).
  const scalar uz = FPInt(10);
  const scalar invz = -4194304;
  const int perspectiveColumn = (FPHighPrecDiv(uz, invz) >> 16) & 0xff;
  const Case cases[] = {
      {"affine", 0, false, 10},
      {"affine ignores the tile flag", Rasterizer::FlagTileTexture, true, 10},
      {"perspective", Rasterizer::FlagPerspectiveCorrection, false, Pixel(perspectiveColumn)},
      {"tile flag without a list", 3, false, Pixel(perspectiveColumn)},
      {"list without the tile flag", 1, true, Pixel(perspectiveColumn)},
  };
  for (const Case& c : cases) {
    Screen s(16, 16);
    Rasterizer r(s.surface.get());
    r.flags = c.flags;
    r.setTexture(texture.get());
    r.setTextureTileList(c.tileList ? tileList : nullptr);
    r.beginPolygon();
    const int corners[4][2] = {{0, 0}, {15, 0}, {15, 15}, {0, 15}};
    for (const auto& p : corners) {
      r.setInvZ(invz);
      r.setTexCoord(uz, 0);
      r.addVertex(FPInt(p[0]), FPInt(p[1]));
    }
    r.endPolygon();
    EXPECT_EQ(s.at(7, 7), c.expected) << c.name;
  }
}

// A polygon handed over whole (as the cars' faces are) draws exactly what the
// same vertices added one by one draw: every filler, polygons of none to
// five vertices, with edges that give a row the same end from two sides.
TEST(RasterizerTest, AWholePolygonDrawsAsItsVerticesOneByOne) {
  auto texture = makeCoordinateTexture();
  const struct {
    const char* name;
    Surface* texture;
    int flags;
  } kinds[] = {
      {"flat", nullptr, 0},
      {"affine", texture.get(), 0},
      {"perspective", texture.get(), Rasterizer::FlagPerspectiveCorrection},
      {"stippled", texture.get(), Rasterizer::FlagStipple},
  };
  auto at = [](double x, double y, double u, double v, scalar invz) {
    return ScreenVertex{fx(x), fx(y), invz, fx(u), fx(v)};
  };
  const std::vector<std::vector<ScreenVertex>> polygons = {
      {},
      {at(3, 3, 0, 0, -4194304)},
      {at(3, 3, 0, 0, -4194304), at(20, 9, 50, 9, -3000000)},
      {at(2.3, 1.6, 10, 20, -4194304), at(21.7, 5.2, 60, 25, -2500000), at(7.1, 18.4, 30, 90, -6000000)},
      // A bow tie: its edges cross, so rows take ends from edges in turn.
      {at(1, 1, 0, 0, -4194304), at(22, 17, 90, 40, -3000000), at(22, 1, 20, 80, -5000000),
       at(1, 17, 70, 10, -2000000)},
      {at(12, 0.5, 5, 5, -4194304), at(23, 7, 60, 8, -3000000), at(18, 19.5, 40, 70, -5000000),
       at(5, 19.5, 10, 60, -6000000), at(0.5, 7, 0, 20, -2000000)},
      // The closing edge runs back up the first one with other texture
      // coordinates: the rows' left ends must come from the first.
      {at(2, 2, 0, 0, -4194304), at(2, 15, 10, 60, -3000000), at(20, 15, 50, 60, -5000000),
       at(20, 2, 60, 0, -6000000), at(2, 15, 200, 130, -2000000)},
  };
  for (const auto& k : kinds) {
    for (const auto& polygon : polygons) {
      SCOPED_TRACE(std::string(k.name) + ", vertices: " + std::to_string(polygon.size()));
      Screen whole(24, 20), oneByOne(24, 20);
      Rasterizer a(whole.surface.get()), b(oneByOne.surface.get());
      for (Rasterizer* r : {&a, &b}) {
        r->flags = k.flags;
        r->setTexture(k.texture);
        r->setColor(0x0abc);
      }
      std::vector<const ScreenVertex*> corners;
      for (const ScreenVertex& v : polygon) corners.push_back(&v);
      a.drawPolygon(corners.data(), int(corners.size()));
      b.beginPolygon();
      for (const ScreenVertex& v : polygon) b.addVertex(&v);
      b.endPolygon();
      for (int y = 0; y < 20; y++)
        for (int x = 0; x < 24; x++) ASSERT_EQ(whole.at(x, y), oneByOne.at(x, y)) << x << "," << y;
      EXPECT_EQ(a.pixelCount, b.pixelCount);
    }
  }
}

// Each edge carries only what the polygon's filler reads. A polygon must
// then draw the same after any other kind of polygon over the same rows,
// whose edges left other values (or none) in the edge table, as on a
// rasterizer of its own with other values again: every filler after every
// filler.
TEST(RasterizerTest, EachFillerDrawsTheSameAfterAnyOther) {
  auto texture = makeCoordinateTexture();
  PixelFormat f8(8), f16(16);
  Surface map(&f8, 256, 256);
  for (int i = 0; i < 256 * 256; i++) reinterpret_cast<uint8_t*>(map.pixels)[i] = uint8_t(1 + i % 2);
  Surface tile(&f16, 32, 32);
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++) tile.setPixel(x, y, Pixel(0x4000 + y * 32 + x));
  Surface* tileList[256] = {};
  tileList[1] = &tile;
  struct Kind {
    const char* name;
    Surface* texture;
    int flags;
  };
  const Kind kinds[] = {
      {"flat", nullptr, 0},
      {"affine", texture.get(), 0},
      {"perspective", texture.get(), Rasterizer::FlagPerspectiveCorrection},
      {"tiles", &map, Rasterizer::FlagPerspectiveCorrection | Rasterizer::FlagTileTexture},
  };
  // The earlier polygon covers the screen with values of its own; the later
  // one is a triangle whose values change along every edge.
  auto drawCover = [](Rasterizer& r) {
    drawPolygon(r, {{0, 0, 200, 3, -9000000}, {24, 0, 90, 70, -3000000}, {24, 20, 5, 250, -7000000},
                    {0, 20, 40, 100, -5000000}});
  };
  auto drawTriangle = [](Rasterizer& r) {
    drawPolygon(r, {{2.3, 1.6, 10, 20, -4194304}, {21.7, 5.2, 60, 25, -2500000}, {7.1, 18.4, 30, 90, -6000000}});
  };
  auto use = [&tileList](Rasterizer& r, const Kind& k) {
    r.flags = k.flags;
    r.setTexture(k.texture);
    r.setTextureTileList(tileList);
    r.setColor(0x0f0f);
  };
  for (const Kind& later : kinds) {
    Screen alone(24, 20);
    Rasterizer fresh(alone.surface.get());
    // Values no polygon here leaves, in case a filler reads what its edges
    // did not carry.
    for (int y = 0; y < 20; y++) {
      Scanline& row = fresh.edge[y];
      row.invz1 = row.invz2 = -123456789;
      row.u1z = row.v1z = row.u2z = row.v2z = 0x5a5a5a5;
    }
    use(fresh, later);
    drawTriangle(fresh);
    for (const Kind& earlier : kinds) {
      SCOPED_TRACE(std::string(later.name) + " after " + earlier.name);
      Screen both(24, 20);
      Rasterizer r(both.surface.get());
      use(r, earlier);
      drawCover(r);
      both.surface->clear(Background);
      use(r, later);
      drawTriangle(r);
      for (int y = 0; y < 20; y++)
        for (int x = 0; x < 24; x++) ASSERT_EQ(both.at(x, y), alone.at(x, y)) << x << ", " << y;
    }
    EXPECT_GT(alone.drawnPixels(), 50) << later.name;
  }
}

// Textures too small for their addressing would be read past their end: they
// are drawn flat in the current colour instead.
TEST(RasterizerTest, UnreadableTexturesFallBackToFlat) {
  PixelFormat f8(8), f16(16);
  Surface shortTexture(&f16, 256, 16);
  Surface byteTexture(&f8, 256, 256);  // a map, not 16-bit texels
  Surface shortMap(&f8, 256, 100);
  Surface* tileList[256] = {};
  struct Case {
    const char* name;
    Surface* texture;
    int flags;
  };
  const Case cases[] = {
      {"16 rows, affine", &shortTexture, 0},
      {"16 rows, perspective", &shortTexture, 1},
      {"8-bit surface as texels", &byteTexture, 0},
      {"100-row tile map", &shortMap, 3},
  };
  for (const Case& c : cases) {
    Screen s(16, 16);
    Rasterizer r(s.surface.get());
    r.flags = c.flags;
    r.setTexture(c.texture);
    r.setTextureTileList(tileList);
    r.setColor(0x0555);
    drawPolygon(r, {{0, 0, 300, 300, -4194304}, {15, 0, 300, 300, -4194304}, {15, 15, 300, 300, -4194304}});
    EXPECT_EQ(s.at(10, 3), 0x0555) << c.name;
  }
}

// Vertices anywhere, even at the ends of the scalar range, never make the
// rasterizer write outside the surface.
TEST(RasterizerTest, NeverWritesOutsideTheScreen) {
  auto texture = makeCoordinateTexture();
  const double big = 32767.0;
  const std::initializer_list<V> outlines[] = {
      {{-100, -100, 0, 0, -4194304}, {500, -50, 90, 0, -4194304}, {400, 600, 90, 90, -4194304}, {-50, 300, 0, 90, -4194304}},
      {{0, 0, 0, 0, -4194304}, {40, 0, 0, 0, -4194304}, {40, 30, 0, 0, -4194304}, {0, 30, 0, 0, -4194304}},
      {{-big, -big, 0, 0, -1}, {big, -big, big, 0, -1}, {big, big, big, big, -1}, {-big, big, 0, big, -1}},
      {{-big, 15, 0, 0, 0}, {big, 5, 0, 0, 0}, {big, 25, 0, 0, 0}},
      {{10, -big, 0, 0, 0}, {30, big, 0, 0, 0}, {-10, big, 0, 0, 0}},
      {{39.99, 29.99, 0, 0, 0}, {45, 29.99, 0, 0, 0}, {45, 35, 0, 0, 0}},
  };
  for (int flags : {0, 1}) {
    for (bool textured : {false, true}) {
      int index = 0;
      for (const auto& outline : outlines) {
        Screen s(40, 30);
        Rasterizer r(s.surface.get());
        r.flags = flags;
        r.setTexture(textured ? texture.get() : nullptr);
        drawPolygon(r, outline);
        EXPECT_TRUE(s.guardsIntact()) << "outline " << index << " flags " << flags << " textured " << textured;
        index++;
      }
    }
  }
  // The raw extremes, including a polygon whose rows wrap the edge table.
  Screen s(40, 30);
  Rasterizer r(s.surface.get());
  r.setTexture(texture.get());
  const scalar extremes[][2] = {{INT_MIN, INT_MIN}, {INT_MAX, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MAX}};
  for (int flags : {0, 1}) {
    r.flags = flags;
    r.beginPolygon();
    for (const auto& p : extremes) {
      r.setInvZ(INT_MIN);
      r.setTexCoord(INT_MAX, INT_MIN);
      r.addVertex(p[0], p[1]);
    }
    r.endPolygon();
  }
  EXPECT_TRUE(s.guardsIntact());
}

// Off-screen parts of a polygon are cut away without moving what is visible:
// a covering polygon fills every pixel, and a textured span that starts left
// of the screen shows the texels it would show unclipped.
TEST(RasterizerTest, ClippedPolygonsKeepTheirVisiblePart) {
  Screen s(40, 30);
  Rasterizer r(s.surface.get());
  drawFlat(r, {{-100, -100, 0, 0, 0}, {500, -50, 0, 0, 0}, {400, 600, 0, 0, 0}, {-50, 300, 0, 0, 0}}, 0x0fff);
  EXPECT_EQ(s.drawnPixels(), 40 * 30);

  auto texture = makeCoordinateTexture();
  Screen t(40, 30);
  Rasterizer rt(t.surface.get());
  rt.flags = 0;
  rt.setTexture(texture.get());
  // u = x + 20 along each row, sampled at the pixels' right edges (the
  // prestep from x1 = -9.5 is 0.5): column c shows texel c + 21.
  drawPolygon(rt, {{-9.5, -5, 10.5, 0, 0}, {50.5, -5, 70.5, 0, 0}, {50.5, 40, 70.5, 0, 0}, {-9.5, 40, 10.5, 0, 0}});
  for (int y : {0, 15, 29}) {
    for (int x : {0, 1, 20, 39}) EXPECT_EQ(t.at(x, y), Pixel(x + 21)) << x << "," << y;
  }
}

// On a large screen the edge and span set-up divides differences of well over
// 512 pixels: the results are as exact as on a small one.
TEST(RasterizerTest, LargeScreenSetUpStaysExact) {
  Screen s(1920, 1080);
  Rasterizer r(s.surface.get());
  // The hypotenuse steps exactly -2.0 a row: row y ends at 1600 - 2 (y + 1).
  drawFlat(r, {{0, 0, 0, 0, 0}, {1600, 0, 0, 0, 0}, {0, 800, 0, 0, 0}});
  for (int y : {0, 1, 100, 500, 798}) {
    EXPECT_EQ(s.run(y), std::make_pair(0, 1598 - 2 * y)) << "row " << y;
  }
  EXPECT_EQ(s.run(799).second, 0);  // zero width
  EXPECT_EQ(s.run(800).second, 0);

  // One texel a pixel along an 1800-pixel span, sampled at each pixel's right edge.
  auto texture = makeCoordinateTexture();
  Screen t(1920, 1080);
  Rasterizer rt(t.surface.get());
  rt.flags = 0;
  rt.setTexture(texture.get());
  drawPolygon(rt, {{0, 0, 0, 0, 0}, {1800, 0, 1800, 0, 0}, {1800, 1000, 1800, 0, 0}, {0, 1000, 0, 0, 0}});
  for (int x : {0, 1, 255, 256, 1000, 1799}) EXPECT_EQ(t.at(x, 500), Pixel((x + 1) & 0xff)) << x;
  EXPECT_EQ(t.at(1800, 500), Background);
}

TEST(RasterizerTest, NonSixteenBitScreenIsNeverWritten) {
  PixelFormat f8(8);
  Surface screen(&f8, 16, 16);
  Rasterizer r(&screen);
  EXPECT_EQ(r.getHeight(), 0);
  drawFlat(r, {{0, 0, 0, 0, 0}, {15, 0, 0, 0, 0}, {15, 15, 0, 0, 0}});
  for (int y = 0; y < 16; y++) {
    for (int x = 0; x < 16; x++) EXPECT_EQ(screen.getPixel(x, y), 0);
  }
}

namespace {

// A convex patch of small triangles sharing their edges: a grid of cells,
// each split in two, with the inner grid points moved by up to a third of a
// cell and the border points left on the patch's four straight sides.
struct TrianglePatch {
  struct Point {
    scalar x, y;
  };
  int n;
  std::vector<Point> points;  // (n + 1) x (n + 1), row by row

  TrianglePatch(int cells, scalar cellSize, scalar originX, scalar originY, uint32_t seed) : n(cells) {
    uint32_t state = seed;
    auto jitter = [&state, cellSize]() {
      state = state * 1664525u + 1013904223u;
      return static_cast<scalar>(static_cast<scalar64>(state >> 8) % (2 * (cellSize / 3) + 1)) - cellSize / 3;
    };
    for (int j = 0; j <= n; j++) {
      for (int i = 0; i <= n; i++) {
        Point p{originX + i * cellSize, originY + j * cellSize};
        if (i > 0 && i < n && j > 0 && j < n) {
          p.x += jitter();
          p.y += jitter();
        }
        points.push_back(p);
      }
    }
  }
  const Point& at(int i, int j) const { return points[size_t(j * (n + 1) + i)]; }
  // The two triangles of each cell, alternating the diagonal.
  std::vector<std::vector<Point>> triangles() const {
    std::vector<std::vector<Point>> t;
    for (int j = 0; j < n; j++) {
      for (int i = 0; i < n; i++) {
        const Point &a = at(i, j), &b = at(i + 1, j), &c = at(i + 1, j + 1), &d = at(i, j + 1);
        if ((i + j) & 1) {
          t.push_back({a, b, c});
          t.push_back({a, c, d});
        } else {
          t.push_back({a, b, d});
          t.push_back({b, c, d});
        }
      }
    }
    return t;
  }
  // The patch's outline through every border point, clockwise from the top left.
  std::vector<Point> outline() const {
    std::vector<Point> o;
    for (int i = 0; i < n; i++) o.push_back(at(i, 0));
    for (int j = 0; j < n; j++) o.push_back(at(n, j));
    for (int i = n; i > 0; i--) o.push_back(at(i, n));
    for (int j = n; j > 0; j--) o.push_back(at(0, j));
    return o;
  }
};

enum Filler { FlatFiller, AffineFiller, PerspectiveFiller };

// Draws one polygon on a cleared screen and tells which pixels it wrote.
std::vector<bool> coverage(const std::vector<TrianglePatch::Point>& polygon, Filler filler, const Surface* texture) {
  Screen s(64, 64);
  Rasterizer r(s.surface.get());
  r.flags = filler == PerspectiveFiller ? Rasterizer::FlagPerspectiveCorrection : 0;
  r.setTexture(filler == FlatFiller ? nullptr : const_cast<Surface*>(texture));
  r.setColor(0x0fff);
  r.beginPolygon();
  for (const TrianglePatch::Point& p : polygon) {
    // Depth 2.0 and texture coordinates from the position: every texel of
    // the texture is nonzero, so every write shows.
    r.setInvZ(-0x200000);
    r.setTexCoord(p.x >> 2, p.y >> 2);
    r.addVertex(p.x, p.y);
  }
  r.endPolygon();
  EXPECT_TRUE(s.guardsIntact());
  std::vector<bool> written(64 * 64);
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64; x++) written[size_t(y * 64 + x)] = s.at(x, y) != Background;
  return written;
}

}  // namespace

// Triangles that share edges cover every pixel between them exactly once:
// no crack where an edge is less than a pixel high, no pixel drawn twice, and
// the same pixels with every filler (textured slivers draw like flat ones).
TEST(RasterizerTest, SharedEdgesCoverEveryPixelOnce) {
  PixelFormat f(16);
  Surface texture(&f, 256, 256);
  texture.clear(0x0f0f);
  struct Case {
    int cells;
    double cellSize, x, y;
  };
  const Case cases[] = {{12, 0.7, 10, 10},     {12, 0.7, 10.3, 10.55}, {8, 1.3, 3.25, 7.5},
                        {8, 1.3, 4.5, 4.125}, {5, 3.1, 20.01, 1.99},  {6, 5.5, 0.5, 0.5}};
  for (const Case& c : cases) {
    for (Filler filler : {FlatFiller, AffineFiller, PerspectiveFiller}) {
      SCOPED_TRACE(testing::Message() << c.cells << " cells of " << c.cellSize << " at " << c.x << "," << c.y
                                      << ", filler " << filler);
      const TrianglePatch patch(c.cells, fx(c.cellSize), fx(c.x), fx(c.y), 12345u + uint32_t(c.cells));
      std::vector<int> writes(64 * 64, 0);
      for (const auto& triangle : patch.triangles()) {
        const std::vector<bool> w = coverage(triangle, filler, &texture);
        for (size_t i = 0; i < w.size(); i++) writes[i] += w[i];
      }
      const std::vector<bool> inside = coverage(patch.outline(), filler, &texture);
      int covered = 0;
      for (size_t i = 0; i < writes.size(); i++) {
        ASSERT_EQ(writes[i], inside[i] ? 1 : 0) << "pixel " << i % 64 << "," << i / 64;
        covered += inside[i];
      }
      EXPECT_GT(covered, 20);
    }
  }
}

namespace {

// A stippled polygon draws exactly the pixels of the same polygon drawn
// whole whose column and row add up to an even number, with the same values
// (texels included), and leaves the rest as they were; it visits as many
// pixels as the whole one.
TEST(RasterizerTest, StippledPolygonsDrawEveryOtherPixel) {
  auto texture = makeCoordinateTexture();
  const struct {
    const char* name;
    int flags;
    bool textured;
  } cases[] = {
      {"flat", 0, false},
      {"affine texture", 0, true},
      {"perspective texture", Rasterizer::FlagPerspectiveCorrection, true},
      {"tile flags, drawn flat", Rasterizer::FlagPerspectiveCorrection | Rasterizer::FlagTileTexture, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::initializer_list<V> outline = {
        {-3.5, 2.25, 0, 0, 0x4000}, {40.5, 5.5, 200, 10, 0x8000}, {30.25, 37.75, 150, 220, 0x6000}, {1.5, 30, 10, 180, 0x5000}};
    Screen whole(36, 36), stippled(36, 36);
    Rasterizer a(whole.surface.get()), b(stippled.surface.get());
    for (Rasterizer* r : {&a, &b}) {
      r->setTexture(c.textured ? texture.get() : nullptr);
      r->setColor(0x0fff);
    }
    a.flags = c.flags;
    b.flags = c.flags | Rasterizer::FlagStipple;
    if (c.flags & Rasterizer::FlagTileTexture) a.setTexture(nullptr);  // a tile map is not read by the stipple
    drawPolygon(a, outline);
    drawPolygon(b, outline);
    ASSERT_GT(whole.drawnPixels(), 400);
    EXPECT_EQ(b.pixelCount, a.pixelCount);
    int drawn = 0;
    for (int y = 0; y < 36; y++) {
      for (int x = 0; x < 36; x++) {
        const Pixel want = (x + y) % 2 == 0 ? whole.at(x, y) : Background;
        ASSERT_EQ(stippled.at(x, y), want) << "pixel " << x << ", " << y;
        drawn += stippled.at(x, y) != Background;
      }
    }
    EXPECT_GT(drawn, whole.drawnPixels() / 2 - 20);
    EXPECT_LT(drawn, whole.drawnPixels() / 2 + 20);
    EXPECT_TRUE(stippled.guardsIntact());
  }
}

}  // namespace
