// The no-data screen's text: broken into lines that fit the screen, words
// kept whole where they fit, a path wider than the screen broken anywhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/sdl/NoDataScreen.h"

TEST(NoDataScreenTest, LinesFitTheScreen) {
  const std::string longPath = "/home/player/a/rather/long/path/to/where/the/game/was/started/from/../../data";
  const struct Case {
    int width;
    std::vector<std::string> paragraphs;
  } cases[] = {
      {176, {"No game data", "", "The game looked for its data in", "../../data", "(" + longPath + ")"}},
      {64, {"scripts/play.sh in the game's sources builds it and starts the game."}},
      {320, {longPath + longPath}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.width);
    NoDataScreen screen(k.paragraphs, k.width);
    std::string joined, original;
    for (const std::string& line : screen.lines()) {
      EXPECT_LE(NoDataScreen::measure(line), k.width - 8) << line;
      joined += line;
    }
    for (const std::string& p : k.paragraphs) original += p;
    // Nothing is lost but the spaces where lines were broken.
    auto squeeze = [](std::string s) {
      s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
      return s;
    };
    EXPECT_EQ(squeeze(joined), squeeze(original));
    EXPECT_GT(NoDataScreen::measure("No game data"), 0) << "the built-in font has glyphs";
  }
}

TEST(NoDataScreenTest, DrawsInkOnBlack) {
  Game::PixelFormat format(16);
  Game::Surface surface(&format, 176, 208);
  for (int y = 0; y < 208; y++)
    for (int x = 0; x < 176; x++) surface.setPixel(x, y, 0x1234);
  NoDataScreen screen({"No game data"}, 176);
  screen.draw(&surface);
  int ink = 0, other = 0;
  const Game::Surface::Pixel white = format.makePixel(255, 255, 255);
  for (int y = 0; y < 208; y++) {
    for (int x = 0; x < 176; x++) {
      const Game::Surface::Pixel p = surface.getPixel(x, y);
      if (p == white) ink++;
      else if (p != 0) other++;
    }
  }
  EXPECT_GT(ink, 20);
  EXPECT_GT(other, 0) << "a shadow";
  // Only the top lines hold text; the rest is cleared.
  for (int y = 20; y < 208; y++)
    for (int x = 0; x < 176; x++) ASSERT_EQ(surface.getPixel(x, y), 0) << x << "," << y;
}
