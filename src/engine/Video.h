// Pixel buffers shared by the game and its host.
//
// Pixel values travel as 16-bit words in whatever channel layout the host's
// screen reports. A surface's storage unit is 1, 2 or 4 bytes per pixel; the
// value 0 is the transparent colour of every blit.
#pragma once

#include <cstdint>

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

}  // namespace Game
