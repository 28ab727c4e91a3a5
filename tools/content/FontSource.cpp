/*
 * Turns a text font source into glyph bitmaps and then into one picture strip. The parser walks
 * the source lines once, collecting drawing rows into the open glyph until a line of another kind
 * closes it; a font may instead take over another font's finished glyphs and double their size.
 * The image is built from the glyphs, the common height and the two colours, so it needs a
 * successful parse first.
 */
#include "FontSource.h"

namespace {

// Keeps the trailing slash so a file name can be appended directly: "fonts/a.font" gives "fonts/",
// and a bare "a.font" gives an empty string.
std::string directoryOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Code 127 has no printable character, so it is spelled DEL; "A" gives 65. Returns -1 for anything
// else.
int glyphCode(const std::string& word) {
  if (word == "DEL") return 127;
  if (word.size() == 1 && word[0] >= FontSource::FirstCode && word[0] < 127) return word[0];
  return -1;
}

}  // namespace

bool FontSource::parse(SourceText& source) {
  const bool ok = parseLines(source);
  return ok || failed(source);
}

// Stops at the first error. Glyphs and height start afresh; the colours keep their values until an
// ink or shadow line replaces them.
bool FontSource::parseLines(SourceText& source) {
  glyphs.clear();
  height = 0;
  Glyph* current = nullptr;
  int currentLine = 0;
  int nextCode = FirstCode;
  bool derived = false;
  // Closes the open glyph, if there is one, padding a short drawing with blank rows at the bottom
  // up to the font height. Errors name the glyph's own line, since the reader has already moved
  // past it.
  auto finishGlyph = [&]() -> bool {
    if (!current) return true;
    if (current->rows.empty()) return source.fail(currentLine, "glyph has no drawing");
    if (int(current->rows.size()) > height)
      return source.fail(currentLine, "glyph drawing has more than " + std::to_string(height) + " rows");
    while (int(current->rows.size()) < height) current->rows.push_back(std::string(size_t(current->width), '.'));
    current = nullptr;
    return true;
  };

  for (const SourceText::Line& line : source.getLines()) {
    const std::string& key = line.words[0];
    const char c0 = line.text[0];
    if (current && (c0 == '#' || c0 == '.') && line.words.size() == 1) {
      for (char c : line.text)
        if (c != '#' && c != '.') return source.fail(line.number, "drawing rows hold only '#' and '.'");
      // The first row fixes the glyph's width; later rows must match it.
      if (current->rows.empty()) current->width = int(line.text.size());
      if (int(line.text.size()) != current->width)
        return source.fail(line.number, "row is " + std::to_string(line.text.size()) + " wide, the glyph's first row " +
                                             std::to_string(current->width));
      current->rows.push_back(line.text);
      continue;
    }
    // Must run before the keywords below: the glyph is padded to the height in force while it was
    // drawn, and `current` is dropped before the vector can grow and move its elements.
    if (!finishGlyph()) return false;
    long v = 0;
    if (key == "height" && line.words.size() == 2) {
      if (!glyphs.empty() && !derived) return source.fail(line.number, "height must come before the glyphs");
      if (!SourceText::parseInt(line.words[1], 1, 64, v)) return source.fail(line.number, "height must be 1 to 64");
      height = int(v);
    } else if ((key == "ink" || key == "shadow") && line.words.size() == 2) {
      unsigned rgb = 0;
      if (!SourceText::parseColor(line.words[1], rgb) || rgb == 0)
        return source.fail(line.number, "colour must be #rrggbb and not black (black is transparent)");
      (key == "ink" ? inkColor : shadowColor) = rgb;
    } else if (key == "derive" && line.words.size() == 2) {
      FontSource base;
      if (!base.load(directoryOf(source.getFileName()) + line.words[1]))
        return source.fail(line.number, "cannot derive: " + base.getError());
      // Only height and drawings are taken over; the colours stay this font's own.
      height = base.height;
      glyphs = base.glyphs;
      nextCode = LastCode + 1;
      derived = true;
    } else if (key == "scale" && line.words.size() == 2 && line.words[1] == "2") {
      if (glyphs.empty()) return source.fail(line.number, "scale needs glyphs to scale");
      scaleBy2();
    } else if (key == "glyph" && line.words.size() == 2) {
      if (derived) return source.fail(line.number, "a derived font takes no drawings of its own");
      if (height == 0) return source.fail(line.number, "height must come before the glyphs");
      int code = glyphCode(line.words[1]);
      if (code < 0) return source.fail(line.number, "glyph name must be one character from '!' to '~' or DEL");
      // Strict order, together with the final count, lets a glyph's position alone stand for its
      // code.
      if (code != nextCode)
        return source.fail(line.number, "glyphs go in code order: expected code " + std::to_string(nextCode) + ", got " +
                                            std::to_string(code));
      ++nextCode;
      glyphs.emplace_back();
      current = &glyphs.back();
      currentLine = line.number;
    } else {
      return source.fail(line.number, "unknown line '" + line.text + "'");
    }
  }
  if (!finishGlyph()) return false;
  if (int(glyphs.size()) != GlyphCount)
    return source.fail(0, "font has " + std::to_string(glyphs.size()) + " glyphs, needs all " +
                              std::to_string(GlyphCount) + " from '!' to DEL");
  return true;
}

// Each pixel becomes four, and a quarter takes a neighbour's value where two
// neighbours agree, so diagonals stay diagonal instead of turning into stairs.
void FontSource::scaleBy2() {
  for (Glyph& g : glyphs) {
    Glyph big;
    big.width = g.width * 2;
    big.rows.assign(size_t(height) * 2, std::string(size_t(big.width), '.'));
    // Pixels outside the glyph count as blank.
    auto at = [&](int x, int y) { return x < 0 || y < 0 || x >= g.width || y >= height ? '.' : g.rows[size_t(y)][size_t(x)]; };
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < g.width; ++x) {
        char p = at(x, y), a = at(x, y - 1), b = at(x + 1, y), c = at(x - 1, y), d = at(x, y + 1);
        char q1 = p, q2 = p, q3 = p, q4 = p;
        // With ink above and left but not right or below, a blank pixel gets only its top left
        // quarter inked.
        if (c == a && c != d && a != b) q1 = a;
        if (a == b && a != c && b != d) q2 = b;
        if (d == c && d != b && c != a) q3 = c;
        if (b == d && b != a && d != c) q4 = d;
        big.rows[size_t(y * 2)][size_t(x * 2)] = q1;
        big.rows[size_t(y * 2)][size_t(x * 2 + 1)] = q2;
        big.rows[size_t(y * 2 + 1)][size_t(x * 2)] = q3;
        big.rows[size_t(y * 2 + 1)][size_t(x * 2 + 1)] = q4;
      }
    // Replaced only now, as the neighbours must be read from the unscaled drawing.
    g = big;
  }
  // Doubled once, after the loop, because every glyph is read with the old height.
  height *= 2;
}

// Row 0 holds the separator marks, glyphs start at row 1 and the last row takes shadow. A glyph 5
// wide uses 7 columns: 5 of drawing, one for shadow, and one whose top pixel marks its end.
RgbImage FontSource::makeImage() const {
  int width = 0;
  for (const Glyph& g : glyphs) width += g.width + 1 + 1;  // shadow column, separator
  RgbImage image(width, height + 2);
  int x0 = 0;
  for (const Glyph& g : glyphs) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < g.width; ++x) {
        if (!g.ink(x, y)) continue;
        image.set(x0 + x, y + 1, inkColor);
        // The shadow goes right, down and down-right wherever there is no ink.
        const int dx[3] = {1, 0, 1}, dy[3] = {0, 1, 1};
        for (int k = 0; k < 3; ++k) {
          int sx = x + dx[k], sy = y + dy[k];
          // The bounds come first, so the extra column and row count as free of ink; since shadow
          // never lands on ink, drawing order does not matter.
          bool ink = sx < g.width && sy < height && g.ink(sx, sy);
          if (!ink) image.set(x0 + sx, sy + 1, shadowColor);
        }
      }
    x0 += g.width + 1;
    image.set(x0, 0, SeparatorColor);
    ++x0;
  }
  return image;
}
