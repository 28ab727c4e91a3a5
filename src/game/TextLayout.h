// Laying text out on the 2D screens: rows of whole words, and the text
// screens' lines of roles and details.
#pragma once

#include <cstddef>

#include "ScreenText.h"
#include "engine/Engine.h"

class BitmapFont;

namespace TextLayout {

// Copies into row (of rowSize bytes) the words of text that fit in width
// pixels and returns where the rest of the text begins.
const char* wrapLine(BitmapFont* font, const char* text, int width, char* row, size_t rowSize);

// The lines from y down, a line's pitch apart: a role in white at x = 8, a
// detail in the emphasis colour at x = 16.
void renderLines(BitmapFont* font, Game::Surface* s, const ScreenText::Line* lines, int count, int y,
                 unsigned short emphasis);

}  // namespace TextLayout
