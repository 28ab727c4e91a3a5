// Small pictures drawn as text (".pix"): the mini-map dots.
//   palette C #rrggbb   gives the one-character name C a colour (not black)
//   rows                the drawing follows, one line a row, "." transparent
#pragma once

#include <string>

#include "RgbImage.h"
#include "SourceText.h"

class PixelArt {
public:
  bool load(const std::string& fileName);
  bool parse(SourceText& source);
  const std::string& getError() const { return error; }

  RgbImage image;

private:
  std::string error;
};
