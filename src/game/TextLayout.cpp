#include "TextLayout.h"

#include <cstring>

#include "BitmapFont.h"

namespace TextLayout {

const char* wrapLine(BitmapFont* font, const char* text, int width, char* row, size_t rowSize) {
  // The longest run of whole words that fits; a word wider than the row is
  // cut where the row ends.
  size_t fit = 0;
  size_t end = 0;
  const size_t length = strlen(text);
  while (end < length && end + 1 < rowSize) {
    end++;
    memcpy(row, text, end);
    row[end] = 0;
    if (font->getTextWidth(row) > width) {
      end--;
      break;
    }
    if (end == length || text[end] == ' ') fit = end;
  }
  if (fit == 0) fit = end > 0 ? end : 1;
  memcpy(row, text, fit);
  row[fit] = 0;
  const char* rest = text + fit;
  while (*rest == ' ') rest++;
  return rest;
}

void renderLines(BitmapFont* font, Game::Surface* s, const ScreenText::Line* lines, int count, int y,
                 unsigned short emphasis) {
  int h = static_cast<int>(font->getHeight());
  for (int i = 0; i < count; i++) {
    if (lines[i].detail) {
      font->renderText(s, lines[i].text, 16, y, emphasis);
    } else {
      font->renderText(s, lines[i].text, 8, y, 0xffff);
    }
    y += h + 2;
  }
}

}  // namespace TextLayout
