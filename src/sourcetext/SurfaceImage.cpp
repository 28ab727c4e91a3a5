/*
 * Copies a game surface into an RgbImage as 0xRRGGBB; dividing the coordinates by scale repeats
 * each source pixel in both directions.
 */
#include "SurfaceImage.h"

RgbImage surfaceImage(const Game::Surface& surface, int scale) {
  RgbImage image(surface.width * scale, surface.height * scale);
  for (int y = 0; y < image.height; y++)
    for (int x = 0; x < image.width; x++) {
      Game::Pixel8 r, g, b;
      surface.format.makeRGB(surface.getPixel(x / scale, y / scale), &r, &g, &b);
      image.set(x, y, uint32_t(r) << 16 | uint32_t(g) << 8 | b);
    }
  return image;
}
