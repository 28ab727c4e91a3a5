// Rasterizer: fills convex screen-space polygons into the 16-bit framebuffer.
//
// Conventions:
// - Screen coordinates are 16.16 scalars, x to the right and y downward, in
//   pixels; pixel (X, Y) is the integer part of (x, y).
// - A polygon arrives one vertex at a time (beginPolygon, addVertex...,
//   endPolygon) or whole, read where its vertices lie (drawPolygon, the
//   cars' faces); both fill alike. Each edge is walked into a per-row table
//   of left and right extents; every row then spans from the leftmost to the
//   rightmost crossing, so a concave outline fills its row-wise hull.
// - Fill rule: pixel (X, Y) is drawn when (X + 1, Y + 1), its bottom-right
//   corner, lies inside; left and top edges are excluded, right and bottom
//   ones included. Row r takes each edge's values on the line y = r + 1 (an
//   edge shorter than a row still gives the row boundary it crosses), and a
//   span from x1 to x2 draws columns (x1 >> 16) to (x2 >> 16) - 1, each
//   textured pixel sampled at X + 1. Polygons sharing an edge thus cover
//   every pixel between them once, and a screen-filling polygon runs to
//   (width, height).
// - Texture coordinates are in texels of a 256x256 texture that repeats both
//   ways. With FlagPerspectiveCorrection they arrive multiplied by the inverse
//   depth of the camera's projection, and each span end is divided once.
// - Tile mode reads the texture as a 256x256 map of 8-bit tile numbers; each
//   map cell is one unit of texture coordinate and shows a 32x32 tile.
// - Layered ground: between beginUnderlay and endUnderlay, the first polygon
//   filled in perspective from a texel texture is held instead of drawn, and
//   the next tile-mapped polygon draws it in its empty cells. A pixel both
//   cover is written once, with the value the two drawn one after the other
//   would leave: rows are independent, and a row whose two spans do not
//   cover the same pixels is drawn in two passes as before. Any other fill,
//   flushUnderlay and endUnderlay first draw a held polygon as it is.
// - The texture and flags choose the filler; set them before a polygon's
//   first vertex and leave them until it ends: each edge carries only what
//   that filler reads (a flat fill reads no texture coordinates, an affine
//   one no inverse depth).
// - The screen, texture and tiles are not owned.
//
// The game's callers only deliver vertices within 0 .. width and 0 .. height.
// Anything else is still drawn safely: rows and columns are clipped to the
// surface before each span loop, so no pixel outside the framebuffer is ever
// written, and a texture or tile too small for its addressing is not read.
#pragma once

#include <cstdint>

#include "FixedPointMath.h"
#include "Haze.h"
#include "engine/Video.h"

struct ScreenVertex {
  scalar sx, sy;  // screen position
  scalar invz;    // inverse depth, in the scale of Camera::project
  scalar uz, vz;  // texture coordinates, times invz in perspective mode
};

class Rasterizer;

// Where a recording rasterizer's polygons go instead of the screen (the
// frame's DrawList), each with the rasterizer's flags, texture and colour.
class PolygonRecorder {
public:
  // A polygon handed over whole (drawPolygon).
  virtual void recordPolygon(const Rasterizer& r, const ScreenVertex* const* v, int n) = 0;
  // One handed over vertex by vertex (beginPolygon, addVertex, endPolygon).
  virtual void beginRecordedPolygon() = 0;
  virtual void addRecordedVertex(const ScreenVertex& v) = 0;
  virtual void endRecordedPolygon(const Rasterizer& r) = 0;

protected:
  ~PolygonRecorder() = default;
};

// One screen row of the edge table.
struct Scanline {
  scalar x1, x2;
  scalar invz1, invz2;
  scalar u1z, v1z, u2z, v2z;
  Game::PixelFormat::Pixel* offset;  // first pixel of the row
};

class Rasterizer {
public:
  typedef Game::PixelFormat::Pixel Pixel;

  // FlagStipple draws only the pixels whose column and row add up to an even
  // number, a checkerboard: what lies behind shows through the other half.
  enum Flags { FlagPerspectiveCorrection = 1, FlagTileTexture = 2, FlagStipple = 4 };

  // One row's visible span of a textured polygon: the first pixel, the
  // number of pixels, and the texture coordinates (16.16, wrapping) at the
  // first pixel with their steps per pixel.
  struct Span {
    Pixel* d;
    int count;
    uint32_t u, v, du, dv;
  };

  // Texture side and tile side in texels; both are fixed by the addressing.
  static constexpr int TextureSize = 256;
  static constexpr int TileSize = 32;

  Game::Surface* screen;
  Game::Surface* texture;
  Game::Surface** textureTileList;
  unsigned short color;
  int flags;
  Scanline* edge;
  int minY, maxY;
  ScreenVertex vertex[3];
  int currentVertex;
  bool initialEdgeFlag;
  // Pixels the span fillers have visited since construction (tile pixels left
  // untouched included), for benchmarks and tests: one add per polygon.
  unsigned long long pixelCount;
  // While set, polygons are not drawn but recorded here, with the flags,
  // texture and colour they were to be filled with; not owned.
  PolygonRecorder* recorder;

  explicit Rasterizer(Game::Surface* _screen);
  ~Rasterizer();

  Rasterizer(const Rasterizer&) = delete;
  Rasterizer& operator=(const Rasterizer&) = delete;

  // Keeps a texture only if it is exactly 256 pixels wide; anything else
  // (null included) means flat fill.
  void setTexture(Game::Surface* _texture);
  // tiles must have 256 entries, one per tile number.
  void setTextureTileList(Game::Surface** tiles) { textureTileList = tiles; }
  void setColor(unsigned short _color) { color = _color; }

  void beginPolygon();
  void setInvZ(scalar invz) { vertex[currentVertex].invz = invz; }
  void setTexCoord(scalar u, scalar v) {
    vertex[currentVertex].uz = u;
    vertex[currentVertex].vz = v;
  }
  void addVertex(scalar sx, scalar sy);
  void addVertex(const ScreenVertex* v);
  void endPolygon();
  // The polygon through the n vertices v[0] .. v[n - 1], as beginPolygon,
  // addVertex of each and endPolygon draw it, reading the vertices where
  // they lie instead of copying each in: the cars' many small faces.
  void drawPolygon(const ScreenVertex* const* v, int n);

  void beginUnderlay();
  void flushUnderlay();
  void endUnderlay();

  // The haze band of the next tile polygon drawn over a held one: `rows`
  // rows from firstRow down, brightened as Land::renderHaze brightens them,
  // each across the whole width as soon as the fill has finished it (the
  // pixels are then still at hand). takeHaze ends the request and tells
  // which rows were brightened, done .. doneEnd - 1 (none when equal); the
  // caller brightens the band's other rows itself.
  void setHaze(int firstRow, int rows);
  void takeHaze(int& done, int& doneEnd);

  // The rows and columns this rasterizer may write: the screen's size, or
  // nothing for a screen that is not a 16-bit surface.
  int getWidth() const { return width; }
  int getHeight() const { return height; }
  // Rows top .. bottom - 1 are the only ones drawn (the whole screen unless
  // set otherwise): a band of the screen that a rasterizer of its own can
  // draw beside others. Each row gets the values it gets on the whole screen.
  void setRows(int top, int bottom);
  int getTop() const { return top; }
  int getBottom() const { return bottom; }

  void finalizeVertex();
  // Walks an edge into the edge table, with the values the filler that the
  // current texture and flags choose will read.
  void addEdge(const ScreenVertex* v1, const ScreenVertex* v2);
  void flatRasterizer();
  void textureRasterizer();
  void perspectiveTextureRasterizer();
  void tileTextureRasterizer();
  void stippledRasterizer();

private:
  int width;
  int height;
  int top, bottom;
  // Pixel memory of each tile, or null where the tile leaves the screen
  // untouched (tile 0, and tiles that are missing or not 32x32 16-bit).
  const Pixel* tilePixels[256];

  // The held polygon's rows (one per screen row, like edge), the rows it
  // touches, and its texels; null texels when nothing is held.
  Scanline* underlay;
  int underMinY, underMaxY;
  const Pixel* underTexels;
  bool underlayOpen;

  // The requested haze band and the rows of it brightened so far.
  Haze haze;
  int hazeFirst, hazeRows;
  int hazeDone, hazeDoneEnd;
  void hazeRow(int y);

  // What an edge walk carries besides x: texture coordinates for a textured
  // fill, the inverse depth too for a perspective one.
  enum EdgeAttributes { EdgeX, EdgeXUV, EdgeXZUV };
  template <int Attributes>
  void walkEdge(const ScreenVertex* v1, const ScreenVertex* v2);
  // Every edge of the closed outline v[0] .. v[n - 1], n >= 2, in order.
  template <int Attributes>
  void walkEdges(const ScreenVertex* const* v, int n);
  template <bool Perspective>
  bool setUpSpan(const Scanline& s, Span& span) const;
  template <bool Perspective, class Draw>
  void forEachSpan(const Scanline* rows, int firstRow, int endRow, const Draw& draw);
  template <bool Perspective, class Sampler>
  void fillTexturedSpans(const Sampler& sampler);
  bool textureHoldsBytes(int bytes) const;
  // The current polygon, its edges all walked, by the filler its texture and
  // flags choose.
  void fillPolygon();
  void holdUnderlay();
  void tilesOverUnderlay(const uint8_t* map);
};
