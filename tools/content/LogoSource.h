// The title picture (".logo"): a word set in one of the game's fonts, enlarged,
// filled with a vertical gradient, slanted forward and outlined.
//   font FILE            a ".font" source (path relative to this file)
//   text WORD            the letters (drawn glyphs only, no spaces)
//   scale 2|4            edge-preserving doubling, once or twice
//   spacing N            background columns between letters, before scaling
//   gradient #top #bottom
//   outline #rrggbb      one pixel all round
//   slant N              one pixel to the right for every N rows upwards
//   streaks #rrggbb N    N speed lines trailing left of the word
#pragma once

#include <string>

#include "RgbImage.h"
#include "SourceParser.h"

class LogoSource : public SourceParser {
public:
  bool parse(SourceText& source) override;

  RgbImage image;
};
