// A small readable pixel font drawn in code for the game tests: 3 x 5 glyphs
// (lower case drawn as upper case) in the strip layout the game's fonts use,
// row 0 carrying the separators. The big font is the same at twice the size.
#pragma once

#include <memory>

#include "engine/Video.h"

namespace TestFont {

// A font image in the given pixel format, glyph pixels white, the rest 0.
// scale 1 gives a font 6 pixels high, scale 2 one 11 pixels high.
std::unique_ptr<Game::Surface> make(Game::PixelFormat* format, int scale);

}  // namespace TestFont
