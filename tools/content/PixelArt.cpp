/*
 * Turns a text drawing into an image in two passes: the first collects the palette and the drawing
 * rows, the second checks each row's width against the first row's and looks up its characters.
 * Palette lines must come before the "rows" line, since everything after that is taken as drawing.
 */
#include "PixelArt.h"

#include <map>
#include <vector>

bool PixelArt::parse(SourceText& source) {
  std::map<char, uint32_t> palette;
  std::vector<const SourceText::Line*> rows;
  bool inRows = false;
  bool ok = true;
  for (const SourceText::Line& line : source.getLines()) {
    if (inRows) {
      if (line.words.size() != 1) {
        ok = source.fail(line.number, "a drawing row is one word of palette characters");
        break;
      }
      // The pointer refers to the source's own line, which keeps the line number at hand for
      // messages in the second pass.
      rows.push_back(&line);
      continue;
    }
    if (line.words[0] == "palette" && line.words.size() == 3 && line.words[1].size() == 1 && line.words[1] != ".") {
      unsigned rgb = 0;
      if (!SourceText::parseColor(line.words[2], rgb) || rgb == 0) {
        ok = source.fail(line.number, "colour must be #rrggbb and not black (black is transparent)");
        break;
      }
      palette[line.words[1][0]] = rgb;
    } else if (line.words[0] == "rows" && line.words.size() == 1) {
      inRows = true;
    } else {
      ok = source.fail(line.number, "unknown line '" + line.text + "'");
      break;
    }
  }
  if (ok && rows.empty()) ok = source.fail(0, "no drawing (a 'rows' line and the rows after it)");
  if (ok) {
    const int w = int(rows[0]->text.size());
    image = RgbImage(w, int(rows.size()));
    for (size_t y = 0; ok && y < rows.size(); ++y) {
      const std::string& r = rows[y]->text;
      if (int(r.size()) != w) {
        ok = source.fail(rows[y]->number, "row is " + std::to_string(r.size()) + " wide, the first " + std::to_string(w));
        break;
      }
      for (int x = 0; x < w; ++x) {
        if (r[size_t(x)] == '.') continue;
        auto it = palette.find(r[size_t(x)]);
        if (it == palette.end()) {
          ok = source.fail(rows[y]->number, std::string("'") + r[size_t(x)] + "' is not in the palette");
          // This leaves only the loop over the row; the outer loop then stops because ok is false.
          break;
        }
        image.set(x, int(y), it->second);
      }
    }
  }
  return ok || failed(source);
}
