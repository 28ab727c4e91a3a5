// The screen shown when the game finds no data directory. The game's own
// fonts are data, so this screen carries the drawings of the ordinary font
// itself: the build puts content/fonts/default.font into the program as text
// (EmbeddedFont), and the screen draws its glyphs straight from that.
#pragma once

#include <string>
#include <vector>

#include "engine/Video.h"

class NoDataScreen {
public:
  // The message, broken into lines that fit the screen's width.
  explicit NoDataScreen(const std::vector<std::string>& paragraphs, int width);

  // Clears the screen and draws the lines from the top, centred.
  void draw(Game::Surface* screen) const;

  const std::vector<std::string>& lines() const { return text; }

  // The width of a line of text in pixels.
  static int measure(const std::string& line);

private:
  std::vector<std::string> text;
};
