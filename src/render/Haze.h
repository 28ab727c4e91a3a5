// Haze: the saturating brightening of 16-bit pixels that the ground's haze
// band gives the rows just below the horizon: a small number (at most 7) is
// added to every colour field of a pixel, each field stopping at its maximum.
//
// Where the pixel format allows it (three contiguous fields in the low 16
// bits, none wider than 14 bits), eight pixels are brightened at once, each
// field in its own 16-bit lane; otherwise, and for the pixels left over, one
// at a time. Both give every pixel exactly what one-by-one saturating adds
// give.
#pragma once

#include <cstdint>

#include "engine/Video.h"

class Haze {
public:
  typedef Game::PixelFormat::Pixel Pixel;

  // The band's rows: rows (16 on the 208-row screen) from the horizon down.
  static constexpr int ReferenceRows = 16;

  explicit Haze(const Game::PixelFormat& format);

  // What row i of a band `rows` deep adds to each field: 15 down to 0 over
  // the band, halved.
  static uint32_t addForRow(int i, int rows) { return uint32_t(ReferenceRows - 1 - i * ReferenceRows / rows) >> 1; }

  // n pixels from p on, brightened by add (0 .. 7) in every field.
  void brighten(Pixel* p, int n, uint32_t add) const;

private:
  bool lanes;
  int shift[3];
  uint32_t mask[3];
  uint32_t fieldMax[3];
  uint32_t keep;
};
