// TrackTheme: the pictures of a track's look, painted in code so that every
// build makes the same files: a 32 x 32 image for each tile id the compiler
// writes, a 256 x 256 ground that repeats under the track, and a 256 x 256 sky
// whose texel row 64 meets the horizon (rows above it are the sky seen
// higher up; the rows below are never shown).
//
// The game stretches the sky to about four screen pixels a texel across and
// two down, and more at larger window scales, so the skies are made of broad
// gradients and shapes whose edges are blended over a texel: a lone bright
// texel (a star, a window one texel wide) would show as a block.
#pragma once

#include <string>
#include <vector>

#include "RgbImage.h"

class TrackTheme {
public:
  // A theme as one track dresses it: the seed moves its hills, clouds and
  // ground pattern, dusk lights it with a low sun.
  struct Look {
    std::string theme = "meadow";
    int seed = 0;
    bool dusk = false;
  };

  // The themes a track may name, ending with a null.
  static const char* const Names[];
  static bool exists(const std::string& theme);

  static RgbImage tile(const Look& look, int id);
  // Writes DIRECTORY/tileID.png for every tile id the map uses (a tile the
  // game finds no image for is no road). False with `error` set when one
  // cannot be written.
  static bool writeTiles(const Look& look, const std::vector<unsigned char>& tiles, const std::string& directory,
                         std::string& error);
  static RgbImage ground(const Look& look);
  static RgbImage sky(const Look& look);
  // The game shows every texture in 5:6:5: the bits it drops are left out of
  // the files as well, which keeps fewer colours and smaller files for the
  // same picture.
  static RgbImage toScreenDepth(RgbImage image);
};
