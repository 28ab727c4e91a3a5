// The files the game reaches through the host: where they are, and images
// and sounds decoded into the game's own formats.
#include <SDL_image.h>

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "framework/common/PngCheck.h"
#include "framework/common/WaveReader.h"
#include "framework/sdl/SDLFramework.h"
#include "framework/sdl/SDLHostOutput.h"

using Game::PixelFormat;
using Game::SampleChunk;
using Game::SampleFormat;
using Game::Surface;
using SDLHost::formatOf;
using SDLHost::tell;

namespace {

// One pixel value of a true-colour SDL surface, whatever its storage size.
Uint32 readPixel(const Uint8* p, int bytesPerPixel) {
  switch (bytesPerPixel) {
    case 1: return p[0];
    case 2: { Uint16 v; memcpy(&v, p, 2); return v; }
    case 3:
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
      return Uint32(p[0]) | Uint32(p[1]) << 8 | Uint32(p[2]) << 16;
#else
      return Uint32(p[2]) | Uint32(p[1]) << 8 | Uint32(p[0]) << 16;
#endif
    case 4: { Uint32 v; memcpy(&v, p, 4); return v; }
    default: return 0;
  }
}

// Palette index of pixel x in a row of a paletted surface of 1, 2, 4 or 8
// bits per pixel (packed formats keep the leftmost pixel in the high bits).
int paletteIndex(const Uint8* row, int x, int bitsPerPixel) {
  if (bitsPerPixel >= 8) return row[x];
  int bit = x * bitsPerPixel;
  int shift = 8 - bitsPerPixel - (bit & 7);
  return (row[bit >> 3] >> shift) & ((1 << bitsPerPixel) - 1);
}

// Keeps a library's own printing off standard error while it lives: the
// image decoder writes warnings about files the game then handles (or refuses)
// itself, and the game prints only its own lines. Only the main thread loads
// images; the audio thread prints nothing while it plays.
class QuietStandardError {
public:
  QuietStandardError() : saved(-1) {
    fflush(stderr);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0) return;
    saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (saved >= 0) dup2(null, STDERR_FILENO);
    close(null);
  }
  ~QuietStandardError() {
    if (saved < 0) return;
    fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
  int saved;
};

}  // namespace

const char* SDLFramework::findResource(const char* name, bool mustExist) {
  // Only a file the game writes is asked for without having to exist.
  // Never cut short: a path too long for the system is refused by the open
  // or the save with its own error, rather than naming another file.
  resourcePath = directories.pathFor(name, !mustExist);
  tell("SDLFramework::findResource(): %s\n", resourcePath.c_str());
  return resourcePath.c_str();
}

Surface* SDLFramework::loadImage(const char* name, PixelFormat* pf) {
  // A damaged file is refused before the decoder sees it (see PngCheck), and
  // the decoder's own warnings stay off standard error.
  std::vector<unsigned char> file;
  if (!PngCheck::readFile(name, file)) return nullptr;
  SDL_Surface* image;
  {
    QuietStandardError quiet;
    image = IMG_Load_RW(SDL_RWFromConstMem(file.data(), int(file.size())), 1);
  }
  if (!image) return nullptr;
  Surface* result = convertImage(image, pf);
  SDL_FreeSurface(image);
  return result;
}

Surface* SDLFramework::convertImage(SDL_Surface* image, PixelFormat* pf) {
  // Sizes the game's int byte counts cannot hold are refused.
  if (image->w <= 0 || image->h <= 0 || static_cast<long long>(image->w) * image->h * 4 > INT_MAX) return nullptr;
  if (SDL_MUSTLOCK(image)) SDL_LockSurface(image);
  PixelFormat imageFormat = formatOf(image->format);
  Surface* result = new Surface(pf ? pf : &imageFormat, image->w, image->h);
  const Uint8* pixels = static_cast<const Uint8*>(image->pixels);
  const SDL_PixelFormat* f = image->format;
  if (f->palette) {
    const SDL_Palette* palette = f->palette;
    for (int y = 0; y < image->h; y++) {
      const Uint8* row = pixels + y * image->pitch;
      for (int x = 0; x < image->w; x++) {
        int index = paletteIndex(row, x, f->BitsPerPixel);
        if (result->format.bytesPerPixel == 1) {
          result->setPixel(x, y, Surface::Pixel(index));
        } else if (index < palette->ncolors) {
          const SDL_Color& c = palette->colors[index];
          result->setPixel(x, y, result->format.makePixel(c.r, c.g, c.b));
        } else {
          // An index past the palette has no colour; it becomes black.
          result->setPixel(x, y, result->format.makePixel(0, 0, 0));
        }
      }
    }
  } else {
    for (int y = 0; y < image->h; y++) {
      const Uint8* row = pixels + y * image->pitch;
      for (int x = 0; x < image->w; x++) {
        Uint8 r, g, b;
        SDL_GetRGB(readPixel(row + x * f->BytesPerPixel, f->BytesPerPixel), image->format, &r, &g, &b);
        result->setPixel(x, y, result->format.makePixel(r, g, b));
      }
    }
  }
  if (SDL_MUSTLOCK(image)) SDL_UnlockSurface(image);
  return result;
}

SampleChunk* SDLFramework::loadSample(const char* name, SampleFormat* sf) { return WaveReader::load(name, sf); }
