/*
 * Draws a test font into a one-row image strip, with no font file needed. The glyphs are strings
 * in a table, looked up by character code; make walks the codes 33 to 127 in order and paints each
 * set cell as a scale by scale block. Position in the strip is all that ties a glyph to its code,
 * so a character without a drawing still takes up its cell, as a box.
 */
#include "TestFont.h"

#include <cctype>
#include <cstring>
#include <vector>

namespace {

struct GlyphRows {
  char code;
  const char* rows;  // 5 rows of 3 columns, '#' set
};

// Rows run top to bottom in one string: '1' reads .#. then ##. then .#. twice and ### last.
const GlyphRows glyphs[] = {
    {'0', "####.##.##.####"}, {'1', ".#.##..#..#.###"}, {'2', "###..#####..###"}, {'3', "###..####..####"},
    {'4', "#.##.####..#..#"}, {'5', "####..###..####"}, {'6', "####..####.####"}, {'7', "###..#..#..#..#"},
    {'8', "####.#####.####"}, {'9', "####.####..####"}, {'A', ".#.#.#####.##.#"}, {'B', "##.#.###.#.###."},
    {'C', "####..#..#..###"}, {'D', "##.#.##.##.###."}, {'E', "####..####..###"}, {'F', "####..####..#.."},
    {'G', "####..#.##.####"}, {'H', "#.##.#####.##.#"}, {'I', "###.#..#..#.###"}, {'J', "..#..#..##.####"},
    {'K', "#.##.###.#.##.#"}, {'L', "#..#..#..#..###"}, {'M', "#.#####.##.##.#"}, {'N', "##.#.##.##.##.#"},
    {'O', "####.##.##.####"}, {'P', "####.#####..#.."}, {'Q', "####.##.####..#"}, {'R', "####.###.#.##.#"},
    {'S', "####..###..####"}, {'T', "###.#..#..#..#."}, {'U', "#.##.##.##.####"}, {'V', "#.##.##.##.#.#."},
    {'W', "#.##.##.#####.#"}, {'X', "#.##.#.#.#.##.#"}, {'Y', "#.##.#.#..#..#."}, {'Z', "###..#.#.#..###"},
    {'.', ".............#."}, {':', "....#.....#...."}, {'\'', ".#..#.........."}, {'!', ".#..#..#.....#."},
    {'%', "#.#..#.#.#..#.#"}, {'/', "..#..#.#.#..#.."}, {'-', "......###......"}, {',', "..........#.#.."},
    {'~', "....####......."}, {'?', "###..#.#.....#."}, {'(', "..#.#..#..#...#"}, {')', "#...#..#..#.#.."},
};

const char* rowsFor(int code) {
  int c = toupper(code);
  for (const GlyphRows& g : glyphs) {
    // The caller indexes up to 14, so an entry of another length is passed over and its character
    // becomes a box.
    if (g.code == c && strlen(g.rows) == 15) {
      return g.rows;
    }
  }
  return "####.##.##.####";  // anything else: a box
}

}  // namespace

namespace TestFont {

std::unique_ptr<Game::Surface> make(Game::PixelFormat* format, int scale) {
  // Each glyph: 3 columns scaled plus one blank column of spacing, then a
  // separator column. Codes 33 .. 127.
  int glyphWidth = 3 * scale + 1;
  // One cell for each of the 95 codes: scale 1 gives 95 * 5 = 475 columns, scale 2 gives 95 * 8 =
  // 760.
  int width = 95 * (glyphWidth + 1);
  int height = 1 + 5 * scale;
  auto image = std::make_unique<Game::Surface>(format, width, height);
  image->clear(0);
  Game::Surface::Pixel white = format->makePixel(255, 255, 255);
  int x = 0;
  for (int code = 33; code <= 127; code++) {
    const char* rows = rowsFor(code);
    for (int r = 0; r < 5; r++) {
      for (int c = 0; c < 3; c++) {
        if (rows[r * 3 + c] != '#') {
          continue;
        }
        for (int dy = 0; dy < scale; dy++) {
          for (int dx = 0; dx < scale; dx++) {
            // The 1 keeps glyphs out of row 0, where only separators may be set.
            image->setPixel(x + c * scale + dx, 1 + r * scale + dy, white);
          }
        }
      }
    }
    // At scale 1 the first separator lands in column 4 and the last in 474, the image's final
    // column.
    x += glyphWidth;
    image->setPixel(x, 0, white);  // separator
    x += 1;
  }
  return image;
}

}  // namespace TestFont
