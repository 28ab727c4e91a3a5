/*
 * Packs and unpacks colours, and fills, converts and blits surfaces of 1, 2 or 4 bytes per pixel.
 * The format's storage size selects the pointer type for each access, while colours pass between
 * methods as 16-bit values. For a blit, BlitClip first cuts the rectangle to the destination, and
 * blitTransparent then copies without testing bounds.
 */
#include "engine/Video.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace Game {

// The depth is rounded up to whole bytes: 12 bits give ((12 - 1) >> 3) + 1 = 2.
PixelFormat::PixelFormat(int bpp)
    : bytesPerPixel(((bpp - 1) >> 3) + 1), bitsPerPixel(bpp),
      rmask(0), rshift(0), rsize(0), gmask(0), gshift(0), gsize(0), bmask(0), bshift(0), bsize(0) {
  if (bpp == 12 || bpp == 16) {
    rmask = 0x0F00; rshift = 8; rsize = 4;
    gmask = 0x00F0; gshift = 4; gsize = 4;
    bmask = 0x000F; bshift = 0; bsize = 4;
  } else if (bpp == 32) {
    rmask = 0xFF0000; rshift = 16; rsize = 8;
    gmask = 0xFF00; gshift = 8; gsize = 8;
    bmask = 0xFF; bshift = 0; bsize = 8;
  }
}

// Channel sizes come from the masks, so each shift must bring its mask down to bit 0: 0xF800 >> 11
// = 0x1F gives 5 bits.
PixelFormat::PixelFormat(int bpp, int rm, int rs, int gm, int gs, int bm, int bs)
    : bytesPerPixel(((bpp - 1) >> 3) + 1), bitsPerPixel(bpp),
      rmask(rm), rshift(rs), rsize(maskSize(rm >> rs)),
      gmask(gm), gshift(gs), gsize(maskSize(gm >> gs)),
      bmask(bm), bshift(bs), bsize(maskSize(bm >> bs)) {}

int PixelFormat::maskSize(int m) {
  switch (m) {
    case 0: return 0;
    case 0x1: return 1;
    case 0x3: return 2;
    case 0x7: return 3;
    case 0xF: return 4;
    case 0x1F: return 5;
    case 0x3F: return 6;
    case 0x7F: return 7;
    default: return 8;
  }
}

// Each component keeps its top bits: in the 4:4:4 layout, (0xFF, 0x80, 0x10) becomes 0xF00 + 0x80
// + 0x1 = 0xF81. A channel of size 0 is shifted right by 8 and adds nothing.
PixelFormat::Pixel PixelFormat::makePixel(Pixel8 r, Pixel8 g, Pixel8 b) const {
  // Shifts are done in unsigned arithmetic: a 32-bit layout may shift a
  // component into the sign bit, and only the low 16 bits are kept anyway.
  uint32_t v = (uint32_t(r >> (8 - rsize)) << rshift) + (uint32_t(g >> (8 - gsize)) << gshift) +
               (uint32_t(b >> (8 - bsize)) << bshift);
  return Pixel(v & 0xFFFF);
}

// The bits lost in packing come back as zeros, so a full 4-bit channel, 0xF, returns 0xF0 rather
// than 0xFF.
void PixelFormat::makeRGB(Pixel16 pixel, Pixel8* r, Pixel8* g, Pixel8* b) const {
  *r = Pixel8((uint32_t(pixel & rmask) >> rshift) << (8 - rsize));
  *g = Pixel8((uint32_t(pixel & gmask) >> gshift) << (8 - gsize));
  *b = Pixel8((uint32_t(pixel & bmask) >> bshift) << (8 - bsize));
}

Surface::Surface(PixelFormat* f, Pixel* p, int w, int h)
    : pixels(p), width(w), height(h), bytes(w * h * f->bytesPerPixel), pitch(w * f->bytesPerPixel),
      autoDelete(false), format(*f) {}

Surface::Surface(PixelFormat* f, int w, int h)
    : pixels(nullptr), width(w), height(h), bytes(w * h * f->bytesPerPixel), pitch(w * f->bytesPerPixel),
      autoDelete(true), format(*f) {
  // Rounded up to whole words: a 3 x 3 surface of 8-bit pixels has 9 bytes and gets 5 words.
  pixels = new Pixel[(size_t(bytes) + 1) / 2];
  clear(0);
}

Surface::Surface(PixelFormat* f, Surface* s) : Surface(f, s->width, s->height) {
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      Pixel8 r, g, b;
      // Going through 8-bit components lets the two surfaces differ in both channel layout and
      // storage size.
      s->format.makeRGB(s->getPixel(x, y), &r, &g, &b);
      setPixel(x, y, format.makePixel(r, g, b));
    }
  }
}

Surface::~Surface() {
  if (autoDelete && pixels) delete[] pixels;
  pixels = nullptr;
}

void Surface::clear(Pixel color) {
  if (!pixels) return;
  switch (format.bytesPerPixel) {
    case 1:
      memset(pixels, color & 0xFF, size_t(bytes));
      break;
    case 2: {
      Pixel* p = pixels;
      for (int i = 0; i < bytes / 2; i++) p[i] = color;
      break;
    }
    case 4: {
      Pixel32* p = reinterpret_cast<Pixel32*>(pixels);
      for (int i = 0; i < bytes / 4; i++) p[i] = color;
      break;
    }
    default:
      break;
  }
}

Surface::Pixel Surface::getPixel(int x, int y) const {
  // Rows are packed with no padding, so width serves as the row step; callers must keep x and y
  // inside the surface.
  size_t i = size_t(x) + size_t(y) * size_t(width);
  switch (format.bytesPerPixel) {
    case 1: return reinterpret_cast<const Pixel8*>(pixels)[i];
    case 2: return pixels[i];
    case 4: return Pixel(reinterpret_cast<const Pixel32*>(pixels)[i] & 0xFFFF);
    default: return 0;
  }
}

void Surface::setPixel(int x, int y, Pixel color) {
  size_t i = size_t(x) + size_t(y) * size_t(width);
  switch (format.bytesPerPixel) {
    case 1: reinterpret_cast<Pixel8*>(pixels)[i] = Pixel8(color); break;
    case 2: pixels[i] = color; break;
    case 4: reinterpret_cast<Pixel32*>(pixels)[i] = color; break;
    default: break;
  }
}

BlitClip::BlitClip(int _x, int _y, int w, int h, int dstWidth, int dstHeight)
    : x(_x), y(_y), srcX(0), srcY(0), width(w), height(h) {
  // 64-bit sums: a rectangle placed far off the destination must not wrap
  // back onto it.
  const long long left = x, top = y;
  // With x = -3, w = 8 and a destination 320 wide, right is 5 and firstX is 0, so srcX becomes 3
  // and width 5.
  const long long right = std::min<long long>(left + w, dstWidth);
  const long long bottom = std::min<long long>(top + h, dstHeight);
  const long long firstX = std::max<long long>(left, 0), firstY = std::max<long long>(top, 0);
  x = int(firstX);
  y = int(firstY);
  srcX = int(firstX - left);
  srcY = int(firstY - top);
  // A rectangle wholly outside would give a negative extent; it becomes 0 here, which empty()
  // reports.
  width = right > firstX ? int(right - firstX) : 0;
  height = bottom > firstY ? int(bottom - firstY) : 0;
}

void Surface::renderTransparentSurface(const Surface* s, int x, int y, Pixel colorMask) {
  if (!pixels || !s) return;
  // The source is read in this surface's storage unit, unconverted.
  switch (format.bytesPerPixel) {
    case 1:
      blitTransparent(reinterpret_cast<const Pixel8*>(s->pixels), s->width, s->width, s->height, this, x, y,
                      Pixel8(colorMask));
      break;
    case 2:
      blitTransparent(s->pixels, s->width, s->width, s->height, this, x, y, colorMask);
      break;
    // The 16-bit mask widens with zeros, so the upper half of every 32-bit pixel drawn is cleared.
    case 4:
      blitTransparent(reinterpret_cast<const Pixel32*>(s->pixels), s->width, s->width, s->height, this, x, y,
                      Pixel32(colorMask));
      break;
    default: break;
  }
}

}  // namespace Game
