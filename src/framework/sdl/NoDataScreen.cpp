#include "framework/sdl/NoDataScreen.h"

#include <cstdlib>
#include <cstring>

// content/fonts/default.font as it was when the program was built.
extern const char EmbeddedDefaultFont[];

namespace {

constexpr int FirstCode = 33;
constexpr int LastCode = 127;
constexpr int Margin = 4;

struct Glyph {
  int width = 0;                  // art columns; the shadow adds one
  std::vector<std::string> rows;  // "#" ink, "." background
};

struct Font {
  int height = 0;
  Glyph glyphs[LastCode - FirstCode + 1];

  // Only what this screen needs of the source form: "height N" and the
  // glyph drawings; colours, comments and everything else are passed over.
  Font() {
    const char* p = EmbeddedDefaultFont;
    Glyph* current = nullptr;
    while (*p) {
      const char* end = strchr(p, '\n');
      if (!end) end = p + strlen(p);
      const std::string line(p, size_t(end - p));
      p = *end ? end + 1 : end;
      if (line.compare(0, 7, "height ") == 0) {
        height = atoi(line.c_str() + 7);
      } else if (line.compare(0, 6, "glyph ") == 0) {
        const std::string name = line.substr(6);
        const int code = name == "DEL" ? 127 : name.size() == 1 ? int((unsigned char)name[0]) : 0;
        current = code >= FirstCode && code <= LastCode ? &glyphs[code - FirstCode] : nullptr;
      } else if (current && !line.empty() && line.find_first_not_of("#.") == std::string::npos) {
        current->rows.push_back(line);
        if (int(line.size()) > current->width) current->width = int(line.size());
      } else {
        current = line.empty() ? current : nullptr;
      }
    }
  }

  const Glyph* find(char c) const {
    const int code = (unsigned char)c;
    return code >= FirstCode && code <= LastCode ? &glyphs[code - FirstCode] : nullptr;
  }

  // The space is as wide as an "I", as in the game's own fonts.
  int advance(char c) const {
    const Glyph* g = find(c == ' ' ? 'I' : c);
    return g && g->width ? g->width + 1 : 0;
  }
};

const Font& font() {
  static const Font f;
  return f;
}

int lineHeight() { return font().height + 2; }

}  // namespace

int NoDataScreen::measure(const std::string& line) {
  int w = 0;
  for (char c : line) w += font().advance(c);
  return w;
}

NoDataScreen::NoDataScreen(const std::vector<std::string>& paragraphs, int width) {
  const int room = width - 2 * Margin;
  for (const std::string& paragraph : paragraphs) {
    if (paragraph.empty()) {
      text.push_back("");
      continue;
    }
    // Words as long as they fit; a word wider than the screen (a path) is
    // broken wherever it reaches the edge.
    std::string line;
    size_t at = 0;
    while (at < paragraph.size()) {
      size_t next = paragraph.find(' ', at);
      if (next == std::string::npos) next = paragraph.size();
      std::string word = paragraph.substr(at, next - at);
      at = next + 1;
      const std::string joined = line.empty() ? word : line + " " + word;
      if (measure(joined) <= room) {
        line = joined;
        continue;
      }
      if (!line.empty()) text.push_back(line);
      line.clear();
      while (measure(word) > room) {
        size_t n = 1;
        while (n < word.size() && measure(word.substr(0, n + 1)) <= room) n++;
        text.push_back(word.substr(0, n));
        word = word.substr(n);
      }
      line = word;
    }
    if (!line.empty()) text.push_back(line);
  }
}

void NoDataScreen::draw(Game::Surface* screen) const {
  const Game::PixelFormat& f = screen->format;
  const Game::Surface::Pixel ink = f.makePixel(255, 255, 255);
  const Game::Surface::Pixel shadow = f.makePixel(24, 24, 32);
  for (int y = 0; y < screen->height; y++)
    for (int x = 0; x < screen->width; x++) screen->setPixel(x, y, 0);
  auto plot = [&](int x, int y, Game::Surface::Pixel p) {
    if (x >= 0 && y >= 0 && x < screen->width && y < screen->height) screen->setPixel(x, y, p);
  };
  int top = Margin;
  for (const std::string& line : text) {
    int x = (screen->width - measure(line)) / 2;
    for (char c : line) {
      const Glyph* g = c == ' ' ? nullptr : font().find(c);
      if (g) {
        // Shadow first, one pixel right and down, so ink always wins.
        for (int pass = 0; pass < 2; pass++)
          for (size_t row = 0; row < g->rows.size(); row++)
            for (size_t col = 0; col < g->rows[row].size(); col++)
              if (g->rows[row][col] == '#')
                plot(x + int(col) + 1 - pass, top + 1 + int(row) + 1 - pass, pass ? ink : shadow);
      }
      x += font().advance(c);
    }
    top += lineHeight();
  }
}
