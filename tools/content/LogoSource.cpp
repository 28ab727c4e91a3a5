/*
 * Builds a word picture from a line-based description. All lines are read before anything is
 * drawn, so directives may stand in any order and a repeated one takes the later value. The
 * letters are then joined into one wide glyph, so that the font's own doubling can enlarge the
 * word as a whole. Colours go into the image while a parallel mask records which pixels were
 * drawn, and the outline is worked out from that mask at the end.
 */
#include "LogoSource.h"

#include <vector>

#include "FontSource.h"

namespace {

// Blends each 8-bit channel on its own, so none carries into the next: num 0 gives a, num equal to
// den gives b. A channel going from 0 to 255 with num 1 and den 2 gives 127, since the division
// drops the fraction. den must not be 0.
uint32_t mix(uint32_t a, uint32_t b, int num, int den) {
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    int ca = int(a >> shift & 0xff), cb = int(b >> shift & 0xff);
    out |= uint32_t(ca + (cb - ca) * num / den) << shift;
  }
  return out;
}

}  // namespace

bool LogoSource::parse(SourceText& source) {
  FontSource font;
  bool haveFont = false;
  std::string text;
  int scale = 1, spacing = 1, slant = 0, streakCount = 0;
  uint32_t top = 0xffffff, bottom = 0xffffff, outline = 0x101010, streak = 0;
  auto fail = [&](int line, const std::string& message) { return SourceParser::fail(source, line, message); };
  for (const SourceText::Line& line : source.getLines()) {
    const std::string& key = line.words[0];
    const size_t n = line.words.size();
    long v = 0;
    unsigned c1 = 0, c2 = 0;
    if (key == "font" && n == 2) {
      std::string dir = source.getFileName();
      size_t slash = dir.find_last_of('/');
      // The slash is kept, so "art/title.logo" gives "art/" and the font's name can simply be
      // appended.
      dir = slash == std::string::npos ? std::string() : dir.substr(0, slash + 1);
      if (!font.load(dir + line.words[1])) return fail(line.number, "cannot read the font: " + font.getError());
      haveFont = true;
    } else if (key == "text" && n == 2) {
      // Glyphs are looked up below by code minus 33, so a character outside that range has to be
      // stopped here.
      for (char c : line.words[1])
        if (c < FontSource::FirstCode || c > '~') return fail(line.number, "text holds only drawn glyphs");
      text = line.words[1];
    } else if (key == "scale" && n == 2 && SourceText::parseInt(line.words[1], 1, 4, v) && v != 3) {
      scale = int(v);
    } else if (key == "spacing" && n == 2 && SourceText::parseInt(line.words[1], 0, 8, v)) {
      spacing = int(v);
    } else if (key == "slant" && n == 2 && SourceText::parseInt(line.words[1], 0, 16, v)) {
      slant = int(v);
    } else if (key == "gradient" && n == 3 && SourceText::parseColor(line.words[1], c1) &&
               SourceText::parseColor(line.words[2], c2) && c1 && c2) {
      top = c1;
      bottom = c2;
    } else if (key == "outline" && n == 2 && SourceText::parseColor(line.words[1], c1) && c1) {
      outline = c1;
    } else if (key == "streaks" && n == 3 && SourceText::parseColor(line.words[1], c1) && c1 &&
               SourceText::parseInt(line.words[2], 0, 8, v)) {
      streak = c1;
      streakCount = int(v);
    } else {
      return fail(line.number, "unknown or malformed line '" + line.text + "'");
    }
  }
  if (!haveFont || text.empty()) return fail(0, "a logo needs a 'font' and a 'text' line");

  // Set the word at the font's own size, then enlarge it as a font.
  int width = 0;
  for (char c : text) width += font.glyphs[size_t(c - FontSource::FirstCode)].width + spacing;
  // The loop also counted a gap after the last letter.
  width -= spacing;
  FontSource word;
  word.height = font.height;
  word.glyphs.resize(1);
  word.glyphs[0].width = width;
  word.glyphs[0].rows.assign(size_t(font.height), std::string(size_t(width), '.'));
  int x0 = 0;
  for (char c : text) {
    const FontSource::Glyph& g = font.glyphs[size_t(c - FontSource::FirstCode)];
    for (int y = 0; y < font.height; ++y)
      for (int x = 0; x < g.width; ++x)
        if (g.ink(x, y)) word.glyphs[0].rows[size_t(y)][size_t(x0 + x)] = '#';
    x0 += g.width + spacing;
  }
  // Scale 4 doubles twice (s is 4, then 2), scale 2 once and scale 1 not at all.
  for (int s = scale; s > 1; s /= 2) word.scaleBy2();
  // Drop rows without ink (descender rows of a word in capitals).
  const FontSource::Glyph& g = word.glyphs[0];
  int firstRow = word.height, lastRow = -1;
  for (int y = 0; y < word.height; ++y)
    if (g.rows[size_t(y)].find('#') != std::string::npos) {
      if (firstRow > y) firstRow = y;
      lastRow = y;
    }
  if (lastRow < 0) return fail(0, "the text draws nothing");
  const int inkH = lastRow - firstRow + 1;
  // The top row moves furthest: 14 ink rows with slant 4 give 13 / 4 = 3 columns, while the bottom
  // row stays put. The image is widened by this much so that no row runs off the right edge.
  const int shift = slant ? (inkH - 1) / slant : 0;
  const int streakW = streakCount ? 12 : 0;
  image = RgbImage(streakW + g.width + shift + 2, inkH + 2);
  std::vector<bool> ink(image.pixels.size(), false);
  for (int y = 0; y < inkH; ++y) {
    const int dx = slant ? (inkH - 1 - y) / slant : 0;
    const uint32_t colour = mix(top, bottom, y, inkH > 1 ? inkH - 1 : 1);
    for (int x = 0; x < g.width; ++x)
      if (g.rows[size_t(firstRow + y)][size_t(x)] == '#') {
        int px = streakW + 1 + x + dx, py = 1 + y;
        image.set(px, py, colour);
        ink[size_t(py) * size_t(image.width) + size_t(px)] = true;
      }
  }
  // Speed lines: evenly spaced rows, growing shorter towards the bottom.
  for (int i = 0; i < streakCount; ++i) {
    // With 14 ink rows and 3 streaks the lines fall on rows 3, 8 and 12 with lengths 12, 9 and 6.
    // They all end at column 11, one column short of where the letters can begin.
    const int y = 1 + (inkH * (2 * i + 1)) / (2 * streakCount);
    const int len = streakW - i * streakW / (streakCount + 1);
    for (int x = streakW - len; x < streakW; ++x) {
      image.set(x, y, streak);
      ink[size_t(y) * size_t(image.width) + size_t(x)] = true;
    }
  }
  // Outline every background pixel that touches ink, diagonals included.
  RgbImage out = image;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      // The mask is tested rather than the colours, so the outline stays one pixel thick and does
      // not grow from its own pixels.
      if (ink[size_t(y) * size_t(image.width) + size_t(x)]) continue;
      bool touches = false;
      for (int dy = -1; dy <= 1 && !touches; ++dy)
        for (int dx = -1; dx <= 1 && !touches; ++dx)
          touches = image.inside(x + dx, y + dy) && ink[size_t(y + dy) * size_t(image.width) + size_t(x + dx)];
      if (touches) out.set(x, y, outline);
    }
  image = out;
  return true;
}
