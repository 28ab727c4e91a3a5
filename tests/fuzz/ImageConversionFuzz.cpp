// The SDL host's conversion of a decoded image to the screen's pixel format.
// The input describes the decoded image the way a decoder would hand it over:
//   byte 0     width - 1 (1 .. 64)      byte 1  height - 1 (1 .. 64)
//   byte 2     storage: 1, 2, 4 or 8 bits with a palette, 15, 16, 24 or 32
//              bits of true colour
//   byte 3     palette colours present (an index past them has no colour)
//   then       the palette (3 bytes a colour) for a paletted image, or three
//              channel masks (4 bytes each) for a true-colour one, then the
//              pixel rows, zero where the input runs out.
// Each image is converted to the 5:6:5 screen, to 8 bits (indices kept) and
// to its own format.
#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "framework/sdl/SDLFramework.h"

namespace {

const int Depths[8] = {1, 2, 4, 8, 15, 16, 24, 32};

struct Input {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint8_t byte() { return at < size ? data[at++] : 0; }
  uint32_t word() {
    uint32_t w = 0;
    for (int i = 0; i < 4; i++) w |= uint32_t(byte()) << (8 * i);
    return w;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  const int w = 1 + in.byte() % 64, h = 1 + in.byte() % 64;
  const int depth = Depths[in.byte() % 8];
  const int colours = in.byte();
  Uint32 rmask = 0, gmask = 0, bmask = 0;
  if (depth > 8) {
    rmask = in.word();
    gmask = in.word();
    bmask = in.word();
  }
  SDL_Surface* image = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, depth, rmask, gmask, bmask, 0);
  if (!image) return 0;  // masks SDL itself refuses
  if (SDL_Palette* palette = image->format->palette) {
    SDL_Color c[256];
    for (int i = 0; i < 256; i++) c[i] = SDL_Color{in.byte(), in.byte(), in.byte(), 0};
    SDL_SetColors(image, c, 0, palette->ncolors);
    if (colours < palette->ncolors) palette->ncolors = colours;
  }
  Uint8* pixels = static_cast<Uint8*>(image->pixels);
  const size_t bytes = size_t(image->pitch) * size_t(h);
  const size_t take = in.at < size ? std::min(bytes, size - in.at) : 0;
  if (take) memcpy(pixels, data + in.at, take);

  Game::PixelFormat screen(16), eight(8);
  delete SDLFramework::convertImage(image, &screen);
  delete SDLFramework::convertImage(image, &eight);
  delete SDLFramework::convertImage(image, nullptr);
  SDL_FreeSurface(image);
  return 0;
}
