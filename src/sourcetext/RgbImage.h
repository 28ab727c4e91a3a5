// A true-colour picture as the generators build it: 0xRRGGBB per pixel, the
// value 0 being the game's transparent colour (pure black never survives as a
// visible pixel, so ink colours must not be black).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;

  RgbImage() = default;
  RgbImage(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h), 0) {}

  uint32_t get(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  void set(int x, int y, uint32_t rgb) { pixels[size_t(y) * size_t(width) + size_t(x)] = rgb; }
  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};
