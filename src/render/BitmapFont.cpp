#include "BitmapFont.h"

#include <cstddef>
#include <cstdint>

BitmapFont::BitmapFont(Surface* t)
    : glyph(nullptr), minGlyph(32), maxGlyph(128), texture(t), autoDelete(false) {
  build(t);
}

BitmapFont::~BitmapFont() { clear(); }

void BitmapFont::clear() {
  delete[] glyph;
  glyph = nullptr;
}

void BitmapFont::build(Surface* t) {
  clear();
  texture = t;
  // An image without pixels has no row 0 to find separators in.
  if (!t || !t->pixels || t->width <= 0 || t->height <= 0) return;

  glyph = new Glyph[maxGlyph - minGlyph];
  const int bpp = t->format.bytesPerPixel;
  uint8_t* base = reinterpret_cast<uint8_t*>(t->pixels);
  int x = 0;
  for (int i = 1; i < maxGlyph - minGlyph; i++) {
    int c = x + 1;
    while (c < t->width && t->getPixel(c, 0) == 0) c++;
    glyph[i].width = c - x;
    glyph[i].height = t->height;
    // An image with fewer glyphs than codes leaves the rest starting past its
    // right edge; they get no pixels and the narrowest advance, so that
    // drawing them never reads outside the image.
    glyph[i].pixels = x < t->width ? reinterpret_cast<Pixel*>(base + size_t(x) * size_t(bpp)) : nullptr;
    x = c + 1;
  }
  glyph[0].pixels = nullptr;
  glyph[0].width = glyph['I' - minGlyph].width;
  glyph[0].height = t->height;
}

void BitmapFont::renderText(Surface* screen, const char* text, int x, int y, unsigned short colorMask) {
  if (!glyph || !screen || !screen->pixels || !text) return;
  // The glyph routine reads the image in the screen's storage unit; an image
  // stored with another pixel size would be read at the wrong stride and past
  // its end, so such a pair draws nothing (but still advances).
  const int bpp = screen->format.bytesPerPixel;
  const bool drawable = texture && texture->format.bytesPerPixel == bpp;
  for (const char* p = text; *p; p++) {
    int code = static_cast<signed char>(*p);
    if (code < minGlyph || code >= maxGlyph) continue;
    const Glyph* g = &glyph[code - minGlyph];
    if (g->pixels && drawable) {
      switch (bpp) {
        case 1: renderGlyph<Game::Pixel8>(screen, g, x, y, colorMask); break;
        case 2: renderGlyph<Game::PixelFormat::Pixel16>(screen, g, x, y, colorMask); break;
        case 4: renderGlyph<Game::Pixel32>(screen, g, x, y, colorMask); break;
        default: break;
      }
    }
    x += g->width;
  }
}

int BitmapFont::getTextWidth(const char* text) {
  if (!glyph || !text) return 0;
  int w = 0;
  for (const char* p = text; *p; p++) {
    int code = static_cast<signed char>(*p);
    if (code < minGlyph || code >= maxGlyph) continue;
    w += glyph[code - minGlyph].width;
  }
  return w;
}

unsigned int BitmapFont::getHeight() { return texture ? static_cast<unsigned int>(texture->height) : 0; }

// The glyph is a rectangle of the font image, drawn like any transparent blit.
template <typename T>
void BitmapFont::renderGlyph(Surface* screen, const Glyph* g, int x, int y, unsigned short colorMask) {
  Game::blitTransparent(reinterpret_cast<const T*>(g->pixels), texture->width, g->width, g->height, screen, x, y,
                        T(colorMask));
}
