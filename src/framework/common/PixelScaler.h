// PixelScaler: enlarges a 16-bit picture by a whole factor with square
// pixels (every source pixel becomes a factor x factor block, no blending),
// for windows and full screens larger than the game's own framebuffer.
#pragma once

#include <cstdint>

class PixelScaler {
public:
  enum Limits { MaxFactor = 16 };

  // Writes the width x height picture at src (rows srcPitch bytes apart)
  // factor times larger to dst (rows dstPitch bytes apart). The caller makes
  // sure dst holds width x factor by height x factor pixels.
  static void scale(const uint16_t* src, int width, int height, int srcPitch, uint16_t* dst, int dstPitch,
                    int factor);

  // The largest whole factor (1 to MaxFactor) at which width x height fits
  // into areaWidth x areaHeight; 1 when not even that fits.
  static int fitFactor(int width, int height, int areaWidth, int areaHeight);
};
