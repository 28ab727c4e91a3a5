// Pixel buffers shared by the game and its host.
//
// Pixel values travel as 16-bit words in whatever channel layout the host's
// screen reports. A surface's storage unit is 1, 2 or 4 bytes per pixel; the
// value 0 is the transparent colour of every blit.
#pragma once

#include <cstdint>
#include <cstring>

namespace Game {

typedef uint8_t Pixel8;
typedef uint32_t Pixel32;

struct PixelFormat {
  typedef uint16_t Pixel16;
  typedef Pixel16 Pixel;

  int bytesPerPixel;
  int bitsPerPixel;
  int rmask, rshift, rsize;
  int gmask, gshift, gsize;
  int bmask, bshift, bsize;

  // Preset layouts: 12 or 16 bits give 4:4:4 in the low twelve bits, 32 bits
  // give 8:8:8; any other depth has no colour channels (the 8-bit tile map).
  explicit PixelFormat(int bitsPerPixel);
  PixelFormat(int bitsPerPixel, int rm, int rs, int gm, int gs, int bm, int bs);

  Pixel makePixel(Pixel8 r, Pixel8 g, Pixel8 b) const;
  void makeRGB(Pixel16 pixel, Pixel8* r, Pixel8* g, Pixel8* b) const;

  // Number of bits in a channel mask already shifted down to bit 0: the run
  // length for contiguous masks up to 7 bits, 8 for anything else.
  static int maskSize(int shiftedMask);
};

// The 5:6:5 layout (red in the top five bits) of the screen on every host
// that picks its own, and of the tools' and tests' pictures.
inline PixelFormat rgb565Format() { return PixelFormat(16, 0xF800, 11, 0x07E0, 5, 0x001F, 0); }

// An 8-bit colour packed into that layout, the top bits of each channel and
// nothing rounded, exactly as its makePixel packs it; usable in constants.
constexpr inline PixelFormat::Pixel rgb565(Pixel8 r, Pixel8 g, Pixel8 b) {
  return PixelFormat::Pixel(uint32_t(r >> 3) << 11 | uint32_t(g >> 2) << 5 | uint32_t(b >> 3));
}

class Surface {
public:
  typedef PixelFormat::Pixel Pixel;

  Pixel* pixels;
  int width;
  int height;
  int bytes;
  int pitch;
  bool autoDelete;
  PixelFormat format;

  // Wraps a buffer someone else owns.
  Surface(PixelFormat* format, Pixel* pixels, int width, int height);
  // Allocates and clears an owned buffer.
  Surface(PixelFormat* format, int width, int height);
  // A converted copy of s in format, component by component, truncating.
  Surface(PixelFormat* format, Surface* s);
  virtual ~Surface();

  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  void clear(Pixel color);
  Pixel getPixel(int x, int y) const;
  void setPixel(int x, int y, Pixel color);

  // Draws s with its top-left pixel at (x, y), clipped to this surface,
  // skipping source pixels whose stored value is 0. Source and destination
  // must share a storage size and pixel layout.
  void renderTransparentSurface(const Surface* s, int x, int y, Pixel colorMask);
};

// The part of a width x height source rectangle, placed with its top-left
// pixel at (x, y), that lands on a destination of dstWidth x dstHeight, and
// where that part starts in the source. Worked out once per blit so that the
// pixel loop never tests a bound.
struct BlitClip {
  int x, y;           // first destination pixel drawn
  int srcX, srcY;     // the source pixel drawn there
  int width, height;  // pixels drawn per row, rows drawn

  BlitClip(int x, int y, int width, int height, int dstWidth, int dstHeight);
  bool empty() const { return width <= 0 || height <= 0; }
};

// Draws width x height pixels of src (rows srcPitch elements apart) at (x, y)
// of dst, clipped, skipping the transparent value 0 and ANDing mask into the
// rest. T is the storage unit of both buffers: the transparent blit and the
// glyph drawing, for 8-, 16- and 32-bit pixels.
template <typename T>
void blitTransparent(const T* src, int srcPitch, int width, int height, const Surface* dst, int x, int y, T mask) {
  const BlitClip clip(x, y, width, height, dst->width, dst->height);
  if (clip.empty()) return;
  // Offsets are applied only now that the rectangle is known to be non-empty,
  // so no pointer is formed outside either buffer.
  const T* s = src + long(clip.srcY) * srcPitch + clip.srcX;
  T* d = reinterpret_cast<T*>(dst->pixels) + long(clip.y) * dst->width + clip.x;
  for (int row = 0; row < clip.height; row++) {
    int col = 0;
    if constexpr (sizeof(T) == 2) {
      // Eight 16-bit pixels at a time, each in a lane of a vector (GCC and
      // Clang vector extension): a transparent lane keeps what lay under it.
      typedef uint16_t Eight __attribute__((vector_size(16)));
      const Eight mask8 = Eight{} + uint16_t(mask);
      for (; col + 8 <= clip.width; col += 8) {
        Eight v, under;
        std::memcpy(&v, s + col, sizeof v);
        std::memcpy(&under, d + col, sizeof under);
        const Eight transparent = Eight(v == 0);
        under = (under & transparent) | (v & mask8 & ~transparent);
        std::memcpy(d + col, &under, sizeof under);
      }
      // Four at a time for the rest (the glyphs are narrower than eight).
      typedef uint16_t Four __attribute__((vector_size(8)));
      if (col + 4 <= clip.width) {
        Four v, under;
        std::memcpy(&v, s + col, sizeof v);
        std::memcpy(&under, d + col, sizeof under);
        const Four transparent = Four(v == 0);
        under = (under & transparent) | (v & (Four{} + uint16_t(mask)) & ~transparent);
        std::memcpy(d + col, &under, sizeof under);
        col += 4;
      }
    }
    for (; col < clip.width; col++) {
      const T v = s[col];
      if (v != 0) d[col] = T(v & mask);
    }
    s += srcPitch;
    d += dst->width;
  }
}

}  // namespace Game
