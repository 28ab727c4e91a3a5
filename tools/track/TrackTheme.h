// TrackTheme: the pictures of a track's look, painted in code so that every
// build makes the same files: a 32 x 32 image for each tile id the compiler
// writes, a 256 x 256 ground that repeats under the track, and a 256 x 256 sky
// whose texel row 64 meets the horizon (rows above it are the sky seen
// higher up; the rows below are never shown).
#pragma once

#include <string>

#include "RgbImage.h"

class TrackTheme {
public:
  // False for a theme it does not know.
  static bool exists(const std::string& theme);
  static RgbImage tile(const std::string& theme, int id);
  static RgbImage ground(const std::string& theme);
  static RgbImage sky(const std::string& theme);
};
