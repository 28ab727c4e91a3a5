#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BitmapFont.h"

using Game::PixelFormat;
using Game::Surface;

namespace {

// Builds a font strip from glyph widths: each glyph is followed by one
// separator column (row 0 nonzero), except where trailingSeparator is false
// for the last one. Glyph pixels are filled with (glyph index + 1) * 0x111 on
// rows 1 .. height-1 so every glyph's pixels are recognisable.
struct FontImage {
  PixelFormat format;
  Surface* surface;
  std::vector<int> starts;

  FontImage(int bpp, const std::vector<int>& widths, int height, bool trailingSeparator = true)
      : format(bpp), surface(nullptr) {
    int w = 0;
    for (size_t i = 0; i < widths.size(); i++) w += widths[i] + ((i + 1 < widths.size() || trailingSeparator) ? 1 : 0);
    surface = new Surface(&format, w, height);
    int x = 0;
    for (size_t i = 0; i < widths.size(); i++) {
      starts.push_back(x);
      for (int c = 0; c < widths[i]; c++)
        for (int r = 1; r < height; r++) surface->setPixel(x + c, r, Surface::Pixel((i + 1) * 0x111));
      x += widths[i];
      if (i + 1 < widths.size() || trailingSeparator) surface->setPixel(x++, 0, 0xf00);
    }
  }
  ~FontImage() { delete surface; }
};

Surface::Pixel glyphValue(int index) { return Surface::Pixel((index + 1) * 0x111); }

}  // namespace

TEST(BitmapFontTest, NullImageGivesEmptyFont) {
  BitmapFont font(nullptr);
  EXPECT_EQ(font.glyph, nullptr);
  EXPECT_EQ(font.getTextWidth("abc"), 0);
  EXPECT_EQ(font.getHeight(), 0u);
  PixelFormat f(16);
  Surface screen(&f, 8, 8);
  font.renderText(&screen, "abc", 0, 0, 0xffff);
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++) EXPECT_EQ(screen.getPixel(x, y), 0);
}

TEST(BitmapFontTest, CutsGlyphsAtSeparators) {
  // '!' 2 wide, '"' 1 wide (a single column followed directly by a separator),
  // '#' 3 wide running to the image's right edge without a separator.
  FontImage img(16, {2, 1, 3}, 4, false);
  ASSERT_EQ(img.surface->width, 8);
  BitmapFont font(img.surface);
  ASSERT_NE(font.glyph, nullptr);
  EXPECT_EQ(font.getHeight(), 4u);

  struct Row {
    char code;
    int width;
    int column;  // -1: no pixels
  };
  const Row rows[] = {
      {'!', 2, 0}, {'"', 1, 3}, {'#', 3, 5},
      // The image ends here: every further glyph lies past it.
      {'$', 1, -1}, {'%', 1, -1}, {'I', 1, -1}, {'~', 1, -1}, {127, 1, -1},
      // The space has no pixels and the width of 'I'.
      {' ', 1, -1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string("code ") + std::to_string(int(r.code)));
    const BitmapFont::Glyph& g = font.glyph[r.code - 32];
    EXPECT_EQ(g.width, r.width);
    EXPECT_EQ(g.height, 4);
    if (r.column < 0) {
      EXPECT_EQ(g.pixels, nullptr);
    } else {
      EXPECT_EQ(g.pixels, img.surface->pixels + r.column);
    }
  }
}

TEST(BitmapFontTest, FullFontAndSpaceWidth) {
  std::vector<int> widths;
  for (int i = 0; i < 95; i++) widths.push_back(i % 4 + 1);
  FontImage img(16, widths, 3);
  BitmapFont font(img.surface);
  for (int i = 0; i < 95; i++) {
    const BitmapFont::Glyph& g = font.glyph[i + 1];
    ASSERT_EQ(g.width, widths[i]) << i;
    ASSERT_EQ(g.pixels, img.surface->pixels + img.starts[i]) << i;
  }
  // 'I' is glyph 41, the 40th in the image: width 40 % 4 + 1 = 1.
  EXPECT_EQ(font.glyph[0].width, font.glyph['I' - 32].width);
  EXPECT_EQ(font.getTextWidth("  "), 2 * font.glyph['I' - 32].width);
  EXPECT_EQ(font.getTextWidth("!\"#"), 1 + 2 + 3);
  // Codes of 128 and above are negative as signed chars: skipped, no advance.
  EXPECT_EQ(font.getTextWidth("!\x80\xff#"), 1 + 3);
  // Control characters are skipped as well.
  EXPECT_EQ(font.getTextWidth("\t!\n"), 1);
}

TEST(BitmapFontTest, FewGlyphsNeverReadPastImage) {
  // A single glyph: everything else has no pixels; drawing a long text of
  // missing glyphs must stay within both buffers (checked under ASan).
  FontImage img(16, {2}, 3, false);
  BitmapFont font(img.surface);
  PixelFormat f(16);
  Surface screen(&f, 40, 10);
  std::string all;
  for (int c = 32; c < 128; c++) all += char(c);
  font.renderText(&screen, all.c_str(), 0, 2, 0xffff);
  // Only '!' drew: columns 1 and 2 (after the space of width 1), rows 3 and 4.
  for (int y = 0; y < 10; y++)
    for (int x = 0; x < 40; x++) {
      bool inside = (x == 1 || x == 2) && (y == 3 || y == 4);
      EXPECT_EQ(screen.getPixel(x, y), inside ? glyphValue(0) : 0) << x << "," << y;
    }
  EXPECT_EQ(font.getTextWidth(all.c_str()), 1 + 2 + 94);
}

TEST(BitmapFontTest, OnePixelHighImageDrawsNothing) {
  FontImage img(16, {2, 3}, 1);
  BitmapFont font(img.surface);
  EXPECT_EQ(font.glyph[1].width, 2);
  EXPECT_EQ(font.glyph[2].width, 3);
  PixelFormat f(16);
  Surface screen(&f, 10, 4);
  font.renderText(&screen, "!\"", 0, 0, 0xffff);
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 10; x++) EXPECT_EQ(screen.getPixel(x, y), 0);
}

namespace {

// A 3x4 glyph '!' whose pixels are all distinct: value 0x100 + 16*row + col,
// except row 0 (the separator row, transparent) and pixel (1, 2), which is 0.
struct ClipFixture {
  PixelFormat format;
  Surface image;
  BitmapFont* font;

  explicit ClipFixture(int bpp) : format(bpp), image(&format, 4, 4), font(nullptr) {
    image.setPixel(3, 0, 0xf);
    for (int r = 1; r < 4; r++)
      for (int c = 0; c < 3; c++) image.setPixel(c, r, Surface::Pixel(0x100 + 16 * r + c));
    image.setPixel(1, 2, 0);
    font = new BitmapFont(&image);
  }
  ~ClipFixture() { delete font; }

  static Surface::Pixel expected(int col, int row) {
    if (row == 0 || (col == 1 && row == 2)) return 0;
    return Surface::Pixel(0x100 + 16 * row + col);
  }
};

}  // namespace

TEST(BitmapFontTest, ClipsAtEveryEdge) {
  struct Case {
    int x, y;
  };
  // Screen 6x5. The right and bottom tests use "> size - 1" but then clip to
  // the full size, so the last column and row are drawn.
  const Case cases[] = {{0, 0}, {-1, 0}, {-2, -2}, {-3, 0}, {0, -4}, {4, 0},
                        {5, 3}, {6, 0},  {0, 5},   {3, 2},  {-5, -5}, {100, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    ClipFixture fx(16);
    PixelFormat f(16);
    Surface screen(&f, 6, 5);
    screen.clear(0x7);
    fx.font->renderText(&screen, "!", c.x, c.y, 0xffff);
    for (int y = 0; y < 5; y++)
      for (int x = 0; x < 6; x++) {
        int col = x - c.x, row = y - c.y;
        Surface::Pixel want = 0x7;
        if (col >= 0 && col < 3 && row >= 0 && row < 4 && ClipFixture::expected(col, row) != 0)
          want = ClipFixture::expected(col, row);
        EXPECT_EQ(screen.getPixel(x, y), want) << x << "," << y;
      }
  }
}

TEST(BitmapFontTest, ColorMaskPerStorageSize) {
  for (int bpp : {8, 16, 32}) {
    SCOPED_TRACE(bpp);
    ClipFixture fx(bpp);
    PixelFormat f(bpp);
    Surface screen(&f, 8, 8);
    if (bpp == 32) {
      // Upper 16 bits of a drawn 32-bit pixel are cleared: the mask is
      // zero-extended.
      for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) reinterpret_cast<Game::Pixel32*>(screen.pixels)[y * 8 + x] = 0xabcd0000u;
    }
    fx.font->renderText(&screen, "!!", 1, 1, 0x0f3c);
    for (int y = 0; y < 8; y++)
      for (int x = 0; x < 8; x++) {
        int col = (x - 1) % 3, row = y - 1;
        bool in = x >= 1 && x < 7 && row >= 0 && row < 4 && ClipFixture::expected(col, row) != 0;
        uint32_t src = in ? ClipFixture::expected(col, row) : 0;
        uint32_t want;
        if (bpp == 8) {
          want = in ? (src & 0xff & 0x3c) : 0;
          // 8-bit storage keeps only the low byte of the glyph value too;
          // a low byte of 0 is transparent.
          if (in && (src & 0xff) == 0) want = 0;
          EXPECT_EQ(reinterpret_cast<Game::Pixel8*>(screen.pixels)[y * 8 + x], want) << x << "," << y;
        } else if (bpp == 16) {
          want = in ? (src & 0x0f3c) : 0;
          EXPECT_EQ(screen.getPixel(x, y), want) << x << "," << y;
        } else {
          want = in ? (src & 0x0f3c) : 0xabcd0000u;
          EXPECT_EQ(reinterpret_cast<Game::Pixel32*>(screen.pixels)[y * 8 + x], want) << x << "," << y;
        }
      }
  }
}

TEST(BitmapFontTest, ImageOfAnotherStorageSizeDrawsNothing) {
  // A 32-bit font image on a 16-bit screen would be read at the wrong stride.
  ClipFixture fx(32);
  PixelFormat f(16);
  Surface screen(&f, 8, 8);
  fx.font->renderText(&screen, "!!", 0, 0, 0xffff);
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++) EXPECT_EQ(screen.getPixel(x, y), 0);
  EXPECT_EQ(fx.font->getTextWidth("!!"), 6);
}

TEST(BitmapFontTest, RebuildReplacesGlyphs) {
  FontImage a(16, {2, 2}, 3);
  FontImage b(16, {5}, 6);
  BitmapFont font(a.surface);
  EXPECT_EQ(font.getTextWidth("!\""), 4);
  font.build(b.surface);
  EXPECT_EQ(font.getTextWidth("!\""), 6);
  EXPECT_EQ(font.getHeight(), 6u);
  font.build(nullptr);
  EXPECT_EQ(font.glyph, nullptr);
  EXPECT_EQ(font.getTextWidth("!"), 0);
}
