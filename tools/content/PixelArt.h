// Small pictures drawn as text (".pix"): the mini-map dots.
//   palette C #rrggbb   gives the one-character name C a colour (not black)
//   rows                the drawing follows, one line a row, "." transparent
#pragma once

#include <string>

#include "RgbImage.h"
#include "SourceParser.h"

class PixelArt : public SourceParser {
public:
  bool parse(SourceText& source) override;

  RgbImage image;
};
