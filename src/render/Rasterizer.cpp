#include "Rasterizer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "FixedPointWide.h"

namespace {

typedef Rasterizer::Pixel Pixel;

// Four 32-bit and eight 16-bit lanes (GCC and Clang vector extension): one
// SSE2 register each on x86-64, pairs of 64-bit words where there is none.
typedef uint32_t FourWords __attribute__((vector_size(16)));
typedef uint16_t EightPixels __attribute__((vector_size(16)));
// The 16-bit lane holding the low half of a 32-bit lane's value.
constexpr int LowHalf = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? 0 : 1;

// Eight texels by their numbers, four in each vector (each below 65536, so
// that the low half of its lane holds it), gathered into one vector.
inline EightPixels gatherEight(const Pixel* texels, FourWords first, FourWords second) {
  const EightPixels a = EightPixels(first), b = EightPixels(second);
  constexpr int L = LowHalf;
  return EightPixels{texels[a[L]], texels[a[2 + L]], texels[a[4 + L]], texels[a[6 + L]],
                     texels[b[L]], texels[b[2 + L]], texels[b[4 + L]], texels[b[6 + L]]};
}

// Bytes a texture must hold for each way of reading it: 256x256 pixels of 16
// bits for the texel fillers, 256x256 bytes for the tile map.
constexpr int TexelTextureBytes = Rasterizer::TextureSize * Rasterizer::TextureSize * 2;
constexpr int TileMapBytes = Rasterizer::TextureSize * Rasterizer::TextureSize;
constexpr int TileBytes = Rasterizer::TileSize * Rasterizer::TileSize * 2;

// FPDiv(difference, length) for the per-row and per-pixel steps, taken from
// 64-bit operands: a difference or length of a whole large screen does not
// fit the 32-bit pre-shift. The divisor is length >> 6, shared by every
// attribute of an edge or span; length is at least 1.0, so it never vanishes.
inline scalar stepOf(scalar64 difference, const ReciprocalDivisor& lengthOver64) {
  return WrapToScalar(lengthOver64.divide(difference * 64) * 16);
}

// FPHighPrecDiv(a, invz) = ((a << 8) / (invz >> 11)) << 4 with a 64-bit
// dividend, for both coordinates of one span end.
inline scalar perspectiveDivide(scalar a, scalar invz, const ReciprocalDivisor& invzOver2048) {
  if ((invz >> 11) == 0) return FPHighPrecDivWide(a, invz);  // saturates
  return WrapToScalar(invzOver2048.divide(static_cast<scalar64>(a) * 256) * 16);
}

// (integer part of p + 1.0) - p: the distance from p to the next pixel
// boundary, in (0, 1.0].
inline scalar subpixelFix(scalar p) {
  return static_cast<scalar>((static_cast<scalar64>(p >> 16) + 1) * 0x10000 - p);
}

inline scalar wrapAdd(scalar a, scalar b) {
  return WrapAdd(a, b);
}

// a + (b - a) * t / length, for 0 <= t <= length: a value between two ends
// closer together than one pixel, where a step per pixel would not fit.
inline scalar interpolate(scalar a, scalar b, scalar t, scalar64 length) {
  return WrapToScalar(a + (static_cast<scalar64>(b) - a) * t / length);
}

// The pixels of a span from x1 to x2: pixel X is drawn when X + 1 lies in
// (x1, x2], as rows are (see addEdge). Two spans that meet share no pixel and
// leave none out.
inline scalar64 firstPixel(scalar x1) { return x1 >> 16; }
inline scalar64 pixelsBetween(scalar x1, scalar x2) { return static_cast<scalar64>(x2 >> 16) - (x1 >> 16); }

// a + step * n, wrapping: the value n rows or pixels further on.
inline scalar advance(scalar a, scalar step, int n) {
  return static_cast<scalar>(static_cast<uint32_t>(a) + static_cast<uint32_t>(step) * static_cast<uint32_t>(n));
}

// One texel of a 256x256 16-bit texture: row (v mod 256), column (u mod 256).
struct TexelSampler {
  const Pixel* texels;
  void operator()(Pixel* d, uint32_t u, uint32_t v) const {
    *d = texels[((v >> 8) & 0xff00) + ((u >> 16) & 0xff)];
  }
};

// Four pixels a store once the destination is 8-byte aligned.
inline void fillSpan(Pixel* d, Pixel* stop, Pixel c) {
  const uint64_t four = c * 0x0001000100010001ull;
  while (d < stop && (reinterpret_cast<uintptr_t>(d) & 7)) *d++ = c;
  for (; stop - d >= 4; d += 4) memcpy(d, &four, sizeof four);
  while (d < stop) *d++ = c;
}

// The pixels from coordinate c (16.16) on, stepping by dc, before its
// integer part changes: the pixels left in the current map cell along that
// axis. A step of a whole unit or more leaves every pixel its own cell; a
// coordinate that does not move never leaves its cell (StaysInCell, more
// than any span holds).
constexpr int StaysInCell = INT32_MAX;
inline int pixelsInCell(uint32_t c, uint32_t dc) {
  const int32_t step = static_cast<int32_t>(dc);
  const uint32_t frac = c & 0xffff;
  if (step > 0) {
    if (step >= 0x10000) return 1;
    // The first k with frac + k * step >= 1.0.
    return int((0x10000 - frac + uint32_t(step) - 1) / uint32_t(step));
  }
  if (step < 0) {
    if (step <= -0x10000) return 1;
    // The first k with frac + k * step < 0.
    return int(frac / uint32_t(-step) + 1);
  }
  return StaysInCell;
}

// Near the eye one tile texel covers several pixels: at a step of at most an
// eighth of a texel (256 raw of the fraction) in both coordinates, a run of
// at least eight pixels is filled texel by texel. (Below that, finding where
// each texel ends costs more than sampling every pixel.)
constexpr int MinTexelRun = 8;
inline bool smallStep(uint32_t step) { return step + 256 <= 512; }

// The pixels from fraction f on, stepping by a nonzero step of magnitude
// size with flip = 2047 for a step up and 0 for a step down, before f's
// texel (its bits 11-15) changes: the first k with (f & 2047) + k * step
// outside 0 .. 2047.
inline int pixelsInTexel(uint32_t f, uint32_t flip, uint32_t size) { return int(((f & 2047) ^ flip) / size) + 1; }

// A run's pixels from its tile, each texel written once for the pixels it
// covers (four at a time: the pixels a store writes past the texel's last
// one are written again by the texels after it). Within a run neither
// fraction leaves its cell, so each pixel gets the texel the one-by-one
// steps give it.
__attribute__((noinline)) void fillTexelRuns(Pixel* d, int run, uint32_t u, uint32_t v, uint32_t du, uint32_t dv,
                                             const Pixel* tile) {
  uint32_t fu = u & 0xffff, fv = v & 0xffff;
  const int32_t su = int32_t(du), sv = int32_t(dv);
  const uint32_t flipU = su > 0 ? 2047 : 0, flipV = sv > 0 ? 2047 : 0;
  const uint32_t sizeU = uint32_t(su < 0 ? -su : su), sizeV = uint32_t(sv < 0 ? -sv : sv);
  // A coordinate that does not move never leaves its texel.
  int leftU = sizeU ? pixelsInTexel(fu, flipU, sizeU) : run + 1;
  int leftV = sizeV ? pixelsInTexel(fv, flipV, sizeV) : run + 1;
  Pixel* const end = d + run;
  while (d < end) {
    int n = leftU < leftV ? leftU : leftV;
    if (n > end - d) n = int(end - d);
    const Pixel c = tile[((fv >> 6) & 0x3e0) + (fu >> 11)];
    if (end - d >= n + 3) {
      const uint64_t four = c * 0x0001000100010001ull;
      for (int k = 0; k < n; k += 4) memcpy(d + k, &four, sizeof four);
    } else {
      for (int k = 0; k < n; k++) d[k] = c;
    }
    d += n;
    fu += du * uint32_t(n);
    fv += dv * uint32_t(n);
    leftU -= n;
    leftV -= n;
    if (leftU == 0) leftU = pixelsInTexel(fu, flipU, sizeU);
    if (leftV == 0) leftV = pixelsInTexel(fv, flipV, sizeV);
  }
}

// A run's pixels from its tile: texel (row v, column u) by the bits 11-15 of
// each coordinate's fraction. Within a run neither coordinate's integer part
// changes, so both fractions step without carrying out of their 16 bits and
// share one word, u's above v's: one add a pixel moves both, exactly.
// (A one-pixel run may step by a cell or more; its one texel is still right.)
// texelRuns: both steps are small enough for fillTexelRuns (smallStep).
__attribute__((always_inline)) inline void copyTileRun(Pixel* d, int run, uint32_t u, uint32_t v, uint32_t du,
                                                       uint32_t dv, bool texelRuns, const Pixel* tile) {
  if (texelRuns && run >= MinTexelRun) {
    fillTexelRuns(d, run, u, v, du, dv, tile);
    return;
  }
  uint32_t p = (u << 16) | (v & 0xffff);
  const uint32_t dp = (du << 16) + dv;
  auto texel = [tile](uint32_t q) { return tile[((q >> 6) & 0x3e0) + (q >> 27)]; };
  if (run >= 8) {
    // Eight pixels a turn: their texel numbers worked out four at a time in
    // the lanes of a vector, the texels gathered into one and stored at once.
    const FourWords first = FourWords{0, dp, dp * 2, dp * 3} + p;
    FourWords a = first, b = first + dp * 4;
    const uint32_t dp8 = dp * 8;
    Pixel* const eightsEnd = d + (run & ~7);
    for (; d != eightsEnd; d += 8) {
      const EightPixels eight = gatherEight(tile, ((a >> 6) & 0x3e0) + (a >> 27), ((b >> 6) & 0x3e0) + (b >> 27));
      memcpy(d, &eight, sizeof eight);
      a += dp8;
      b += dp8;
    }
    p += dp8 * uint32_t(run >> 3);
    run &= 7;
  }
  // The loop compares pointers only.
  Pixel* const pairsEnd = d + (run & ~1);
  for (; d != pairsEnd; d += 2) {
    d[0] = texel(p);
    d[1] = texel(p + dp);
    p += dp * 2;
  }
  if (run & 1) *d = texel(p);
}

// A tile-mapped span in runs of pixels within one map cell: the cell's tile
// is fetched once per run, and the run's pixels are copied from it as the
// texel filler copies texels. Over a held texel span (Under, the same pixels
// as t), an empty cell shows that span's texels; otherwise it leaves the
// screen as it is. Where each coordinate next leaves its cell is worked out
// only when it has left the last one: a run ends where the first of the two
// does, and the other's count goes on.
template <bool Under>
inline void drawTileRuns(const Rasterizer::Span& t, const Rasterizer::Span& f, const uint8_t* map, const Pixel* const* tiles,
                         const Pixel* texels) {
  if (t.count <= 0) return;
  Pixel* d = t.d;
  uint32_t u = t.u, v = t.v;
  const uint32_t du = t.du, dv = t.dv;
  const bool texelRuns = smallStep(du) && smallStep(dv);
  int leftU = pixelsInCell(u, du), leftV = pixelsInCell(v, dv);
  for (int n = t.count;;) {
    int run = leftU < leftV ? leftU : leftV;
    if (run > n) run = n;
    const Pixel* tile = tiles[map[((v >> 8) & 0xff00) + ((u >> 16) & 0xff)]];
    if (tile) {
      copyTileRun(d, run, u, v, du, dv, texelRuns, tile);
    } else if (Under) {
      // The held span's coordinates at this pixel, as its own steps from
      // its first pixel give them.
      const uint32_t at = uint32_t(d - t.d);
      uint32_t fu = f.u + f.du * at, fv = f.v + f.dv * at;
      for (int k = 0; k < run; k++) {
        d[k] = texels[((fv >> 8) & 0xff00) + ((fu >> 16) & 0xff)];
        fu += f.du;
        fv += f.dv;
      }
    }
    n -= run;
    if (n <= 0) return;
    d += run;
    u += du * uint32_t(run);
    v += dv * uint32_t(run);
    leftU -= run;
    leftV -= run;
    if (leftU == 0) leftU = pixelsInCell(u, du);
    if (leftV == 0) leftV = pixelsInCell(v, dv);
  }
}

// A span's pixels through a sampler, two a turn; every pixel takes the
// coordinates the one-by-one steps would give it.
template <class Sampler>
inline void drawSpan(Pixel* d, int n, uint32_t u, uint32_t v, uint32_t du, uint32_t dv, const Sampler& sample) {
  for (; n >= 2; n -= 2) {
    sample(d, u, v);
    sample(d + 1, u + du, v + dv);
    d += 2;
    u += du * 2;
    v += dv * 2;
  }
  if (n > 0) sample(d, u, v);
}

}  // namespace

Rasterizer::Rasterizer(Game::Surface* _screen)
    : screen(_screen), texture(nullptr), textureTileList(nullptr), color(0xffff), flags(FlagPerspectiveCorrection),
      edge(nullptr), minY(0), maxY(0), currentVertex(0), initialEdgeFlag(false), pixelCount(0), recorder(nullptr),
      width(0), height(0), top(0), bottom(0),
      underlay(nullptr), underMinY(0), underMaxY(0), underTexels(nullptr), underlayOpen(false),
      haze(_screen ? _screen->format : Game::PixelFormat(16)), hazeFirst(0), hazeRows(0), hazeDone(0), hazeDoneEnd(0) {
  for (ScreenVertex& v : vertex) v = ScreenVertex{0, 0, 0, 0, 0};
  for (const Pixel*& t : tilePixels) t = nullptr;
  // Only a 16-bit surface with pixel memory can be drawn into; anything else
  // gets an empty edge table and so is never written.
  if (screen && screen->pixels && screen->format.bytesPerPixel == 2 && screen->width > 0 && screen->height > 0) {
    width = screen->width;
    height = screen->height;
  }
  edge = new Scanline[height > 0 ? height : 1];
  underlay = new Scanline[height > 0 ? height : 1];
  for (int y = 0; y < height; y++) {
    // The surface's width, not its pitch, is the row stride.
    edge[y].offset = screen->pixels + static_cast<long>(y) * width;
  }
  bottom = maxY = height;
}

void Rasterizer::setRows(int _top, int _bottom) {
  // The rows of the old band that the next polygon must still reset.
  const int dirtyTop = minY, dirtyBottom = maxY;
  top = _top < 0 ? 0 : _top > height ? height : _top;
  bottom = _bottom < top ? top : _bottom > height ? height : _bottom;
  minY = dirtyTop < top ? dirtyTop : top;
  maxY = dirtyBottom > bottom ? dirtyBottom : bottom;
}

Rasterizer::~Rasterizer() {
  delete[] edge;
  delete[] underlay;
}

void Rasterizer::setTexture(Game::Surface* _texture) {
  texture = (_texture && _texture->width == TextureSize) ? _texture : nullptr;
}

void Rasterizer::beginPolygon() {
  if (recorder) {
    recorder->beginRecordedPolygon();
    currentVertex = 0;
    return;
  }
  const scalar empty = FPInt(width + 1);
  for (int y = minY; y < maxY; y++) {
    edge[y].x1 = empty;
    edge[y].x2 = -1;
  }
  initialEdgeFlag = false;
  maxY = top;
  currentVertex = 0;
  minY = bottom;
}

void Rasterizer::addVertex(scalar sx, scalar sy) {
  vertex[currentVertex].sx = sx;
  vertex[currentVertex].sy = sy;
  if (recorder) {
    recorder->addRecordedVertex(vertex[currentVertex]);
    return;
  }
  finalizeVertex();
}

void Rasterizer::addVertex(const ScreenVertex* v) {
  if (recorder) {
    recorder->addRecordedVertex(*v);
    return;
  }
  vertex[currentVertex] = *v;
  finalizeVertex();
}

// Slot 0 keeps the first vertex for the closing edge; later vertices
// alternate between slots 1 and 2, each forming an edge with its predecessor.
void Rasterizer::finalizeVertex() {
  switch (currentVertex) {
    case 0:
      currentVertex = 1;
      break;
    case 1:
      if (!initialEdgeFlag) {
        addEdge(&vertex[0], &vertex[1]);
        initialEdgeFlag = true;
      } else {
        addEdge(&vertex[2], &vertex[1]);
      }
      currentVertex = 2;
      break;
    default:
      addEdge(&vertex[1], &vertex[2]);
      currentVertex = 1;
      break;
  }
}

void Rasterizer::endPolygon() {
  if (recorder) {
    recorder->endRecordedPolygon(*this);
    return;
  }
  if (currentVertex == 0) return;
  // A lone first vertex has no predecessor to close from (slot 2 would still
  // hold the previous polygon's vertex); it draws nothing either way.
  if (currentVertex == 1 && !initialEdgeFlag) return;
  addEdge(currentVertex == 1 ? &vertex[2] : &vertex[1], &vertex[0]);
  fillPolygon();
}

void Rasterizer::drawPolygon(const ScreenVertex* const* v, int n) {
  if (recorder) {
    recorder->recordPolygon(*this, v, n);
    return;
  }
  beginPolygon();
  // Edges in the order the vertex by vertex calls walk them: where two give
  // a row the same end, the first one's texture coordinates stay.
  if (n < 2) return;
  // The filler's attributes chosen once for all the edges (as addEdge does).
  if (!texture) {
    walkEdges<EdgeX>(v, n);
  } else if (!(flags & FlagPerspectiveCorrection)) {
    walkEdges<EdgeXUV>(v, n);
  } else {
    walkEdges<EdgeXZUV>(v, n);
  }
  fillPolygon();
}

template <int Attributes>
void Rasterizer::walkEdges(const ScreenVertex* const* v, int n) {
  for (int k = 0; k + 1 < n; k++) walkEdge<Attributes>(v[k], v[k + 1]);
  walkEdge<Attributes>(v[n - 1], v[0]);
}

void Rasterizer::fillPolygon() {
  // A held ground polygon goes on screen before anything but the tile
  // polygon it lies under.
  if (underTexels && !(texture && (flags & FlagPerspectiveCorrection) && textureTileList &&
                       (flags & FlagTileTexture) && textureHoldsBytes(TileMapBytes)))
    flushUnderlay();

  if (flags & FlagStipple) {
    stippledRasterizer();
    return;
  }
  // A texture too small for the way it is addressed would be read past its
  // end; such a polygon is filled flat like one with an unusable texture.
  if (!texture) {
    flatRasterizer();
  } else if (!(flags & FlagPerspectiveCorrection)) {
    if (textureHoldsBytes(TexelTextureBytes)) textureRasterizer(); else flatRasterizer();
  } else if (textureTileList && (flags & FlagTileTexture)) {
    if (textureHoldsBytes(TileMapBytes)) tileTextureRasterizer(); else flatRasterizer();
  } else if (!textureHoldsBytes(TexelTextureBytes)) {
    flatRasterizer();
  } else if (underlayOpen && !underTexels) {
    holdUnderlay();
  } else {
    perspectiveTextureRasterizer();
  }
}

bool Rasterizer::textureHoldsBytes(int bytes) const {
  return texture && texture->pixels && texture->height >= TextureSize && texture->bytes >= bytes;
}

void Rasterizer::addEdge(const ScreenVertex* v1, const ScreenVertex* v2) {
  // Only what the polygon's filler will read is walked: nothing but x for a
  // flat fill, no inverse depth for an affine one.
  if (!texture) {
    walkEdge<EdgeX>(v1, v2);
  } else if (!(flags & FlagPerspectiveCorrection)) {
    walkEdge<EdgeXUV>(v1, v2);
  } else {
    walkEdge<EdgeXZUV>(v1, v2);
  }
}

// Inlined into the loops over a polygon's edges: the cars' edges cross a row
// or two each, and a call's saved registers are a good part of their cost.
template <int Attributes>
__attribute__((always_inline)) inline void Rasterizer::walkEdge(const ScreenVertex* v1, const ScreenVertex* v2) {
  constexpr bool Z = Attributes == EdgeXZUV;
  constexpr bool UV = Attributes != EdgeX;
  if (v1->sy > v2->sy) {
    const ScreenVertex* t = v1;
    v1 = v2;
    v2 = t;
  }
  // Row r takes the edge's values on the line y = r + 1, for the lines with
  // y1 < r + 1 <= y2: an edge that crosses no such line touches no row.
  int first = v1->sy >> 16;
  int last = v2->sy >> 16;
  if (first == last) return;

  const scalar64 h = static_cast<scalar64>(v2->sy) - v1->sy;
  // Sample at the first row boundary strictly below y1.
  const scalar fix = subpixelFix(v1->sy);
  scalar x, z = 0, u = 0, v = 0, dx, dz = 0, du = 0, dv = 0;
  if (h >= 0x10000) {
    const ReciprocalDivisor perRow(h >> 6);
    dx = stepOf(static_cast<scalar64>(v2->sx) - v1->sx, perRow);
    x = wrapAdd(v1->sx, FPMulWide(dx, fix));
    if (Z) {
      dz = stepOf(static_cast<scalar64>(v2->invz) - v1->invz, perRow);
      z = wrapAdd(v1->invz, FPMulWide(dz, fix));
    }
    if (UV) {
      du = stepOf(static_cast<scalar64>(v2->uz) - v1->uz, perRow);
      dv = stepOf(static_cast<scalar64>(v2->vz) - v1->vz, perRow);
      u = wrapAdd(v1->uz, FPMulWide(du, fix));
      v = wrapAdd(v1->vz, FPMulWide(dv, fix));
    }
  } else {
    // Less than a pixel high across one row boundary: that one row still
    // needs the edge (the polygons on either side share it), and its values
    // there are interpolated directly, a per-row step being meaningless.
    dx = 0;
    x = interpolate(v1->sx, v2->sx, fix, h);
    if (Z) z = interpolate(v1->invz, v2->invz, fix, h);
    if (UV) {
      u = interpolate(v1->uz, v2->uz, fix, h);
      v = interpolate(v1->vz, v2->vz, fix, h);
    }
  }

  // Rows above the screen (or band) are stepped over, rows below it dropped.
  if (first < top) {
    const int skip = (last < top ? last : top) - first;
    x = advance(x, dx, skip);
    z = advance(z, dz, skip);
    u = advance(u, du, skip);
    v = advance(v, dv, skip);
    first += skip;
  }
  if (last > bottom) last = bottom;
  if (first >= last) return;
  if (first < minY) minY = first;
  if (last > maxY) maxY = last;

  for (Scanline* s = edge + first; s < edge + last; s++) {
    if (x < s->x1) {
      s->x1 = x;
      if (Z) s->invz1 = z;
      if (UV) {
        s->u1z = u;
        s->v1z = v;
      }
    }
    if (x > s->x2) {
      s->x2 = x;
      if (Z) s->invz2 = z;
      if (UV) {
        s->u2z = u;
        s->v2z = v;
      }
    }
    x = wrapAdd(x, dx);
    if (Z) z = wrapAdd(z, dz);
    if (UV) {
      u = wrapAdd(u, du);
      v = wrapAdd(v, dv);
    }
  }
}

void Rasterizer::flatRasterizer() {
  const Pixel c = color;
  unsigned long long visited = 0;
  for (int y = minY; y < maxY; y++) {
    const Scanline& s = edge[y];
    scalar64 start = firstPixel(s.x1);
    scalar64 end = start + pixelsBetween(s.x1, s.x2);
    if (start < 0) start = 0;
    if (end > width) end = width;
    if (end <= start) continue;
    fillSpan(s.offset + start, s.offset + end, c);
    visited += static_cast<unsigned long long>(end - start);
  }
  pixelCount += visited;
}

// A textured row's set-up, shared by the three texture fillers: the two
// ends' texture coordinates (divided by the inverse depth in perspective
// mode), a per-pixel step, a prestep to the first pixel boundary right of x1,
// and the clip to the screen. False when the row draws nothing.
// Inlined into each filler's row loop: most of the cars' spans are a pixel
// or two long, and a call's saved registers cost as much as their pixels.
template <bool Perspective>
__attribute__((always_inline)) inline bool Rasterizer::setUpSpan(const Scanline& s, Span& span) const {
  scalar64 count = pixelsBetween(s.x1, s.x2);
  if (count <= 0) return false;
  const scalar64 len = static_cast<scalar64>(s.x2) - s.x1;

  scalar u1, v1, u2, v2;
  if (Perspective) {
    const ReciprocalDivisor left(s.invz1 >> 11), right(s.invz2 >> 11);
    u1 = perspectiveDivide(s.u1z, s.invz1, left);
    v1 = perspectiveDivide(s.v1z, s.invz1, left);
    u2 = perspectiveDivide(s.u2z, s.invz2, right);
    v2 = perspectiveDivide(s.v2z, s.invz2, right);
  } else {
    u1 = s.u1z;
    v1 = s.v1z;
    u2 = s.u2z;
    v2 = s.v2z;
  }
  // Sample at the first pixel boundary right of x1.
  const scalar fix = subpixelFix(s.x1);
  scalar du = 0, dv = 0, u, v;
  if (len >= 0x10000) {
    const ReciprocalDivisor perPixel(len >> 6);
    du = stepOf(static_cast<scalar64>(u2) - u1, perPixel);
    dv = stepOf(static_cast<scalar64>(v2) - v1, perPixel);
    u = wrapAdd(u1, FPMulWide(du, fix));
    v = wrapAdd(v1, FPMulWide(dv, fix));
  } else {
    // Narrower than a pixel, around one pixel boundary: that one pixel.
    u = interpolate(u1, u2, fix, len);
    v = interpolate(v1, v2, fix, len);
  }

  scalar64 start = firstPixel(s.x1);
  if (start < 0) {
    // Columns left of the screen are stepped over so that the visible part
    // shows the same texels as if the whole span were drawn.
    const scalar64 skip = -start < count ? -start : count;
    u = advance(u, du, static_cast<int>(skip));
    v = advance(v, dv, static_cast<int>(skip));
    count -= skip;
    start = 0;
  }
  if (start + count > width) count = width - start;
  if (count <= 0) return false;
  span = Span{s.offset + start, static_cast<int>(count), static_cast<uint32_t>(u), static_cast<uint32_t>(v),
              static_cast<uint32_t>(du), static_cast<uint32_t>(dv)};
  return true;
}

// The span of each row from firstRow up to endRow that has one, handed to
// draw; the pixels they cover are counted once at the end.
template <bool Perspective, class Draw>
void Rasterizer::forEachSpan(const Scanline* rows, int firstRow, int endRow, const Draw& draw) {
  unsigned long long visited = 0;
  Span span;
  for (int y = firstRow; y < endRow; y++) {
    if (!setUpSpan<Perspective>(rows[y], span)) continue;
    visited += static_cast<unsigned long long>(span.count);
    draw(span);
  }
  pixelCount += visited;
}

// Every row of the current polygon, through one texture filler's sampler;
// per pixel only the sampler and two adds.
template <bool Perspective, class Sampler>
void Rasterizer::fillTexturedSpans(const Sampler& sampler) {
  forEachSpan<Perspective>(edge, minY, maxY, [&sampler](const Span& span) {
    drawSpan(span.d, span.count, span.u, span.v, span.du, span.dv, sampler);
  });
}

void Rasterizer::textureRasterizer() {
  const Pixel* const texels = texture->pixels;
  // A span along one texture row (the sky's rows all are) with the same
  // texel row, coordinates and length as the span above shows the same
  // pixels, wherever it starts (the sky stretches each texel row over several
  // screen rows): it is copied whole instead of sampled.
  const Pixel* lastRow = nullptr;
  Span last{nullptr, 0, 0, 0, 0, 0};
  unsigned long long visited = 0;
  for (int y = minY; y < maxY; y++) {
    Span span;
    if (!setUpSpan<false>(edge[y], span)) continue;
    visited += static_cast<unsigned long long>(span.count);
    if (span.dv != 0) {
      drawSpan(span.d, span.count, span.u, span.v, span.du, span.dv, TexelSampler{texels});
      lastRow = nullptr;
      continue;
    }
    // The row is found once, and only u steps.
    const Pixel* const row = texels + ((span.v >> 8) & 0xff00);
    if (row == lastRow && span.count == last.count && span.u == last.u && span.du == last.du) {
      memcpy(span.d, last.d, size_t(span.count) * sizeof(Pixel));
      last.d = span.d;
      continue;
    }
    const uint32_t du = span.du;
    uint32_t u = span.u;
    Pixel* d = span.d;
    int n = span.count;
    if (n >= 8) {
      // Eight pixels a turn, their texel numbers worked out four at a time.
      FourWords a = FourWords{0, du, du * 2, du * 3} + u, b = a + du * 4;
      const uint32_t du8 = du * 8;
      for (; n >= 8; n -= 8, d += 8) {
        const EightPixels eight = gatherEight(row, (a >> 16) & 0xff, (b >> 16) & 0xff);
        memcpy(d, &eight, sizeof eight);
        a += du8;
        b += du8;
      }
      u += du8 * uint32_t(span.count >> 3);
    }
    for (; n >= 2; n -= 2, d += 2, u += du * 2) {
      d[0] = row[(u >> 16) & 0xff];
      d[1] = row[((u + du) >> 16) & 0xff];
    }
    if (n > 0) *d = row[(u >> 16) & 0xff];
    lastRow = row;
    last = span;
  }
  pixelCount += visited;
}

void Rasterizer::perspectiveTextureRasterizer() {
  fillTexturedSpans<true>(TexelSampler{texture->pixels});
}

void Rasterizer::tileTextureRasterizer() {
  // The tile list may change between frames (a track loads its tiles after
  // handing the list over), so it is checked at each use: a tile that is
  // missing or not a 32-pixel-wide 16-bit image is left undrawn, like tile 0.
  tilePixels[0] = nullptr;
  for (int i = 1; i < 256; i++) {
    const Game::Surface* t = textureTileList[i];
    const bool usable = t && t->pixels && t->width == TileSize && t->height >= TileSize &&
                        t->format.bytesPerPixel == 2 && t->bytes >= TileBytes;
    tilePixels[i] = usable ? t->pixels : nullptr;
  }
  const uint8_t* map = reinterpret_cast<const uint8_t*>(texture->pixels);
  if (underTexels) {
    tilesOverUnderlay(map);
    return;
  }
  forEachSpan<true>(edge, minY, maxY,
                    [this, map](const Span& span) { drawTileRuns<false>(span, span, map, tilePixels, nullptr); });
}

void Rasterizer::stippledRasterizer() {
  // Texels as the texel fillers take them; tiles and unusable textures flat.
  const bool textured = texture && !(flags & FlagTileTexture) && textureHoldsBytes(TexelTextureBytes);
  const bool perspective = (flags & FlagPerspectiveCorrection) != 0;
  const TexelSampler sampler{textured ? texture->pixels : nullptr};
  const Pixel c = color;
  unsigned long long visited = 0;
  for (int y = minY; y < maxY; y++) {
    const Scanline& s = edge[y];
    Span span;
    if (textured) {
      if (!(perspective ? setUpSpan<true>(s, span) : setUpSpan<false>(s, span))) continue;
    } else {
      scalar64 start = firstPixel(s.x1);
      scalar64 end = start + pixelsBetween(s.x1, s.x2);
      if (start < 0) start = 0;
      if (end > width) end = width;
      if (end <= start) continue;
      span = Span{s.offset + start, static_cast<int>(end - start), 0, 0, 0, 0};
    }
    visited += static_cast<unsigned long long>(span.count);
    // The first pixel of the span on the checkerboard's drawn squares.
    const int skip = static_cast<int>(((span.d - s.offset) + y) & 1);
    Pixel* d = span.d + skip;
    uint32_t u = span.u + span.du * uint32_t(skip), v = span.v + span.dv * uint32_t(skip);
    const uint32_t du = span.du * 2, dv = span.dv * 2;
    for (int n = span.count - skip; n > 0; n -= 2, d += 2, u += du, v += dv) {
      if (textured) {
        sampler(d, u, v);
      } else {
        *d = c;
      }
    }
  }
  pixelCount += visited;
}

void Rasterizer::beginUnderlay() {
  flushUnderlay();
  underlayOpen = true;
}

void Rasterizer::endUnderlay() {
  flushUnderlay();
  underlayOpen = false;
}

void Rasterizer::holdUnderlay() {
  for (int y = minY; y < maxY; y++) underlay[y] = edge[y];
  underMinY = minY;
  underMaxY = maxY;
  underTexels = texture->pixels;
}

void Rasterizer::flushUnderlay() {
  if (!underTexels) return;
  const TexelSampler sampler{underTexels};
  underTexels = nullptr;
  forEachSpan<true>(underlay, underMinY, underMaxY, [&sampler](const Span& span) {
    drawSpan(span.d, span.count, span.u, span.v, span.du, span.dv, sampler);
  });
}

// The current tile-mapped polygon over the held one, row by row. Where both
// spans cover the same pixels each pixel is written once: the tile's texel,
// or in an empty cell the held polygon's texel.
void Rasterizer::tilesOverUnderlay(const uint8_t* map) {
  const TexelSampler under{underTexels};
  underTexels = nullptr;
  const int firstRow = minY < underMinY ? minY : underMinY;
  const int endRow = maxY > underMaxY ? maxY : underMaxY;
  unsigned long long visited = 0;
  for (int y = firstRow; y < endRow; y++) {
    Span t, f;
    const bool tileRow = y >= minY && y < maxY && setUpSpan<true>(edge[y], t);
    const bool underRow = y >= underMinY && y < underMaxY && setUpSpan<true>(underlay[y], f);
    if (tileRow && underRow && t.d == f.d && t.count == f.count) {
      visited += static_cast<unsigned long long>(t.count);
      drawTileRuns<true>(t, f, map, tilePixels, under.texels);
    } else {
      if (underRow) {
        visited += static_cast<unsigned long long>(f.count);
        drawSpan(f.d, f.count, f.u, f.v, f.du, f.dv, under);
      }
      if (tileRow) {
        visited += static_cast<unsigned long long>(t.count);
        drawTileRuns<false>(t, t, map, tilePixels, nullptr);
      }
    }
    // The row is finished: nothing else of this polygon or the held one
    // writes it.
    hazeRow(y);
  }
  pixelCount += visited;
}

void Rasterizer::setHaze(int firstRow, int rows) {
  hazeFirst = firstRow;
  hazeRows = rows > 0 ? rows : 0;
  hazeDone = hazeDoneEnd = 0;
}

void Rasterizer::takeHaze(int& done, int& doneEnd) {
  done = hazeDone;
  doneEnd = hazeDoneEnd;
  hazeRows = 0;
  hazeDone = hazeDoneEnd = 0;
}

// Rows arrive in order, top down, so the rows done stay one range.
void Rasterizer::hazeRow(int y) {
  const int i = y - hazeFirst;
  if (i < 0 || i >= hazeRows) return;
  if (hazeDone == hazeDoneEnd) hazeDone = hazeDoneEnd = y;
  if (y != hazeDoneEnd) return;
  haze.brighten(edge[y].offset, width, Haze::addForRow(i, hazeRows));
  hazeDoneEnd = y + 1;
}
