// HudPixels: the race display's drawing that needs nothing but the screen.
#include "HudPixels.h"

#include "PseudoRandom.h"

namespace HudPixels {

typedef Game::Surface::Pixel Pixel;

// Per channel, the mask without its top bit: (pixel >> 1) & halfMask halves
// every channel of a pixel.
unsigned int halfMask(const Game::PixelFormat& f) {
  unsigned int r = static_cast<unsigned int>(f.rmask);
  unsigned int g = static_cast<unsigned int>(f.gmask);
  unsigned int b = static_cast<unsigned int>(f.bmask);
  return (r & (r >> 1)) + (g & (g >> 1)) + (b & (b >> 1));
}

unsigned int lowBits(int size) {
  return size > 1 ? (1u << (size - 1)) - 1u : 0u;
}

void frameEnergyBar(Game::Surface* screen, int energy, int x, int y, int h) {
  const Game::PixelFormat& f = screen->format;
  unsigned int half = halfMask(f);
  unsigned int tint = (1u << (f.rsize - 1)) << f.rshift;
  int right = x + (energy >> 1) - 1;
  for (int row = y + 1; row <= y + h - 1; row++) {
    if (row < 0 || row >= screen->height) {
      continue;
    }
    Pixel* line = screen->pixels + row * screen->width;
    // The columns clipped once, not tested one by one.
    const int last = right < screen->width - 1 ? right : screen->width - 1;
    for (int col = x + 1 < 0 ? 0 : x + 1; col <= last; col++) {
      line[col] = static_cast<Pixel>(((line[col] >> 1) & half) + tint);
    }
  }
  for (int col = x; col <= x + 50; col++) {
    if (col >= 0 && col < screen->width) {
      if (y >= 0 && y < screen->height) {
        screen->pixels[y * screen->width + col] = 0;
      }
      if (y + h >= 0 && y + h < screen->height) {
        screen->pixels[(y + h) * screen->width + col] = 0;
      }
    }
  }
  for (int row = y; row <= y + h - 1; row++) {
    if (row < 0 || row >= screen->height) {
      continue;
    }
    if (x >= 0 && x < screen->width) {
      screen->pixels[row * screen->width + x] = 0;
    }
    if (x + 50 >= 0 && x + 50 < screen->width) {
      screen->pixels[row * screen->width + x + 50] = 0;
    }
  }
}

void fillEnergyBar(Game::Surface* screen, int energy, int x, int y, int h) {
  // The bar's inside is drawn over solid colours, not over the race view: the
  // energy in full red (which the bar's red tint keeps as it is), the spent
  // part dark, so the sky never shows through.
  const Game::PixelFormat& f = screen->format;
  const Pixel full = static_cast<Pixel>(((1u << f.rsize) - 1) << f.rshift);
  const Pixel spent = static_cast<Pixel>((lowBits(f.rsize) >> 2) << f.rshift | (lowBits(f.gsize) >> 2) << f.gshift |
                                         (lowBits(f.bsize) >> 2) << f.bshift);
  const int right = x + (energy >> 1) - 1;
  for (int row = y + 1; row <= y + h - 1; row++) {
    if (row < 0 || row >= screen->height) continue;
    Pixel* line = screen->pixels + row * screen->width;
    // Columns x + 1 .. x + 49 clipped once: full up to right, spent after.
    const int first = x + 1 < 0 ? 0 : x + 1, end = x + 50 < screen->width ? x + 50 : screen->width;
    const int split = right + 1 < first ? first : right + 1 > end ? end : right + 1;
    for (int col = first; col < split; col++) line[col] = full;
    for (int col = split; col < end; col++) line[col] = spent;
  }
}

void addStatic(Game::Surface* screen, uint32_t seed) {
  const Game::PixelFormat& f = screen->format;
  unsigned int half = halfMask(f);
  unsigned int rbits = lowBits(f.rsize), gbits = lowBits(f.gsize), bbits = lowBits(f.bsize);
  uint32_t n = seed;
  int count = screen->width * screen->height;
  Pixel* p = screen->pixels;
  for (int i = 0; i < count; i++) {
    unsigned int noise = ((n & rbits) << f.rshift) + ((n & gbits) << f.gshift) + ((n & bbits) << f.bshift);
    p[i] = static_cast<Pixel>(((p[i] >> 1) & half) + noise);
    n = PseudoRandom::nextNoise(n);
  }
}

void shakeRows(Game::Surface* screen, uint32_t seed) {
  uint32_t n = seed;
  int W = screen->width;
  for (int row = 0; row < screen->height; row++) {
    int k = static_cast<int>(n & 7) - 4;
    Pixel* line = screen->pixels + row * W;
    if (k > 0 && k < W) {
      for (int i = 0; i < W - k; i++) {
        line[i] = line[i + k];
      }
    } else if (k < 0 && -k < W) {
      for (int i = W - 1; i >= -k; i--) {
        line[i] = line[i + k];
      }
    }
    n = PseudoRandom::nextShake(n);
  }
}

}  // namespace HudPixels
