// Glyph drawings of a bitmap font and the strip image the game cuts them from.
//
// Source form (".font", one directive or drawing row a line):
//   height N          rows of art below the separator row
//   ink #rrggbb       colour of the drawn pixels (white, so that the emphasis
//                     mask tints them)
//   shadow #rrggbb    colour of the shadow one pixel right and down
//   derive FILE       starts from another font's drawings (path relative to
//                     this file), which
//   scale 2           then enlarges with edge-preserving pixel doubling
//   glyph C           starts the drawing of character C ("DEL" for code 127);
//                     the rows follow, "#" ink and "." background
// The glyphs "!" to "~" and DEL must all be drawn, in code order.
//
// Image: row 0 holds the separators (a nonzero pixel after each glyph), the
// art starts on row 1, and every glyph is its drawing's width plus one
// shadow column; the image is height + 2 rows tall.
#pragma once

#include <string>
#include <vector>

#include "RgbImage.h"
#include "SourceParser.h"

class FontSource : public SourceParser {
public:
  static constexpr int FirstCode = 33;
  static constexpr int LastCode = 127;
  static constexpr int GlyphCount = LastCode - FirstCode + 1;  // 95
  static constexpr uint32_t SeparatorColor = 0xff00ff;

  struct Glyph {
    int width = 0;
    std::vector<std::string> rows;  // height rows of width characters
    bool ink(int x, int y) const { return rows[size_t(y)][size_t(x)] == '#'; }
  };

  // Reads and checks a font source; false with getError() naming file and line.
  bool parse(SourceText& source) override;

  // The strip image for the game.
  RgbImage makeImage() const;

  // Doubles every glyph with edge-preserving pixel doubling (the EPX rule).
  void scaleBy2();

  int height = 0;
  uint32_t inkColor = 0xffffff;
  uint32_t shadowColor = 0x181820;
  std::vector<Glyph> glyphs;  // codes 33 ... 127

private:
  bool parseLines(SourceText& source);
};
