// The procedural texture painting shared by the tools that paint the game's
// ground, tiles and demo scenes: a lattice hash, smooth value noise and colour
// mixing. Integer only, so every machine paints the same texels and the
// golden images built from them hold everywhere.
#pragma once

#include <cstdint>

namespace TextureNoise {

struct Rgb {
  int r, g, b;
};

// A well-mixed 32-bit hash of a lattice point and a seed.
inline uint32_t hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = seed * 0x9e3779b1u ^ x * 0x85ebca6bu ^ y * 0xc2b2ae35u;
  h ^= h >> 15;
  h *= 0x2c1b3c6du;
  h ^= h >> 12;
  h *= 0x297a2d39u;
  h ^= h >> 15;
  return h;
}

// Value noise 0 .. 255 on a lattice of `cell` texels, repeating every 256
// texels when cell divides 256, so a texture tiles without a seam.
inline int noise(int x, int y, int cell, uint32_t seed) {
  const int period = 256 / cell;
  const int cx = (x / cell) % period, cy = (y / cell) % period;
  const int nx = (cx + 1) % period, ny = (cy + 1) % period;
  const int fx = (x % cell) * 256 / cell, fy = (y % cell) * 256 / cell;
  // Smoothstep weights in 0 .. 256.
  const int wx = fx * fx * (768 - 2 * fx) / 65536, wy = fy * fy * (768 - 2 * fy) / 65536;
  const int a = hash(cx, cy, seed) & 255, b = hash(nx, cy, seed) & 255;
  const int c = hash(cx, ny, seed) & 255, d = hash(nx, ny, seed) & 255;
  const int top = a * (256 - wx) + b * wx, bottom = c * (256 - wx) + d * wx;
  return (top * (256 - wy) + bottom * wy) >> 16;
}

// a blended towards b by t256 / 256.
inline Rgb mix(Rgb a, Rgb b, int t256) {
  return {a.r + (b.r - a.r) * t256 / 256, a.g + (b.g - a.g) * t256 / 256, a.b + (b.b - a.b) * t256 / 256};
}

}  // namespace TextureNoise
