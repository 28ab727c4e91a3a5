// Helpers of the game shell's tests: a data directory, PNG files
// written from surfaces or pixel rows, and a tiny bitmap font made in code.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "ContentFiles.h"
#include "SurfaceImage.h"
#include "TempDirectory.h"
#include "engine/Video.h"

namespace shelltest {

// A data directory of the test's own (the shared TempDirectory), removed
// with everything in it at the end of the test.
class DataDirectory {
public:
  TempDirectory dir;
  std::string path;

  DataDirectory() : path(dir.path()) {}

  std::string file(const std::string& name) const { return path + "/" + name; }

  void makeDirectory(const std::string& name) const { mkdir(file(name).c_str(), 0755); }

  void write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::ofstream out(file(name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }

  std::vector<uint8_t> read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  bool exists(const std::string& name) const { return access(file(name).c_str(), F_OK) == 0; }
};

// Writes 8-bit RGBA rows (width × height × 4 bytes) as a PNG file.
inline bool writeRgbaPng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
  std::string error;
  return ContentFiles::writePngBytes(path, width, height, 4, rgba, error);
}

// Writes a surface's pixels, read through its own format, as an RGB PNG file
// (for looking at a frame).
inline bool writeSurfacePng(const std::string& path, const Game::Surface* s) {
  std::string error;
  return ContentFiles::writePng(path, surfaceImage(*s), error);
}

// A font strip of the codes 33 to 127: each glyph three columns wide and
// `height` rows tall, followed by a one-column separator marked in row 0.
// Glyph pixels (rows 1 and below) follow a pattern of the code, in the given
// colour, so that different letters draw differently.
inline std::vector<uint8_t> fontStrip(int height, uint8_t r, uint8_t g, uint8_t b, int* width) {
  const int glyphs = 127 - 33 + 1;
  *width = glyphs * 4;
  std::vector<uint8_t> rgba(size_t(*width) * size_t(height) * 4, 0);
  auto put = [&](int x, int y, uint8_t pr, uint8_t pg, uint8_t pb) {
    uint8_t* p = &rgba[(size_t(y) * size_t(*width) + size_t(x)) * 4];
    p[0] = pr; p[1] = pg; p[2] = pb; p[3] = 255;
  };
  for (int i = 0; i < glyphs; i++) {
    const int code = 33 + i;
    for (int y = 1; y < height; y++) {
      for (int x = 0; x < 3; x++) {
        const unsigned bit = unsigned(y * 3 + x) % 7;
        if ((unsigned(code) * 0x9Du >> bit) & 1u) put(i * 4 + x, y, r, g, b);
      }
    }
    put(i * 4 + 3, 0, 255, 255, 255);
  }
  return rgba;
}

// FNV-1a over the pixel values, row by row.
inline uint64_t checksum(const Game::Surface* s) {
  uint64_t h = 1469598103934665603ull;
  for (int y = 0; y < s->height; y++) {
    for (int x = 0; x < s->width; x++) {
      const unsigned p = s->getPixel(x, y);
      h = (h ^ (p & 0xFF)) * 1099511628211ull;
      h = (h ^ (p >> 8)) * 1099511628211ull;
    }
  }
  return h;
}

}  // namespace shelltest
