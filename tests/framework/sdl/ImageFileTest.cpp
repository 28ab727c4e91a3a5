// The host's loadImage on PNG files written here with libpng: true colour,
// with alpha, grey, and paletted at 8 and 4 bits, into the screen's 5:6:5
// layout, the 4:4:4 preset, an 8-bit index surface and the image's own format.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "PngBuilder.h"
#include "TempDirectory.h"
#include "framework/sdl/SDLFramework.h"

using Game::PixelFormat;
using Game::Surface;

namespace {

struct RGB {
  uint8_t r, g, b;
};

// The truncation the game expects for a 5:6:5 screen.
uint16_t rgb565(RGB c) { return Game::rgb565(c.r, c.g, c.b); }

// Writes a PNG of the given colour type and bit depth; rows holds packed
// sample bytes exactly as libpng wants them.
bool writePng(const std::string& path, int w, int h, int colorType, int depth, const std::vector<std::vector<uint8_t>>& rows,
              const std::vector<RGB>& palette = {}) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, w, h, depth, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> pal;
  for (RGB c : palette) pal.push_back(png_color{c.r, c.g, c.b});
  if (!pal.empty()) png_set_PLTE(png, info, pal.data(), int(pal.size()));
  png_write_info(png, info);
  for (const auto& row : rows) png_write_row(png, row.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  fclose(f);
  return true;
}

const PixelFormat Screen565 = Game::rgb565Format();

class ImageFileTest : public ::testing::Test {
protected:
  SDLFramework host;
  TempDirectory dir;

  void SetUp() override { ASSERT_TRUE(dir.isReady()); }
  std::string path(const char* name) { return dir.file(name); }
  std::unique_ptr<Surface> load(const std::string& p, const PixelFormat* pf) {
    PixelFormat copy = pf ? *pf : PixelFormat(0);
    return std::unique_ptr<Surface>(host.loadImage(p.c_str(), pf ? &copy : nullptr));
  }
};

// Three columns (odd: SDL pads each row of the decoded image) by two rows.
const RGB TrueColour[2][3] = {
    {{255, 255, 255}, {255, 128, 64}, {0, 0, 0}},
    {{7, 3, 7}, {8, 4, 8}, {18, 200, 99}},
};

}  // namespace

TEST_F(ImageFileTest, TrueColourTruncatesToTheTopBits) {
  std::vector<std::vector<uint8_t>> rows;
  for (auto& row : TrueColour) {
    std::vector<uint8_t> bytes;
    for (RGB c : row) bytes.insert(bytes.end(), {c.r, c.g, c.b});
    rows.push_back(bytes);
  }
  std::string p = path("rgb.png");
  ASSERT_TRUE(writePng(p, 3, 2, PNG_COLOR_TYPE_RGB, 8, rows));

  auto s = load(p, &Screen565);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->width, 3);
  EXPECT_EQ(s->height, 2);
  EXPECT_TRUE(s->autoDelete);
  EXPECT_EQ(s->format.rmask, 0xF800);
  for (int y = 0; y < 2; y++)
    for (int x = 0; x < 3; x++) EXPECT_EQ(s->getPixel(x, y), rgb565(TrueColour[y][x])) << x << "," << y;
  EXPECT_EQ(s->getPixel(0, 0), 0xFFFF);
  EXPECT_EQ(s->getPixel(1, 0), 0xFC08);
  EXPECT_EQ(s->getPixel(2, 0), 0) << "black is the transparent value";
  EXPECT_EQ(s->getPixel(0, 1), 0) << "(7, 3, 7) loses every bit";
  EXPECT_EQ(s->getPixel(1, 1), 0x0821);

  PixelFormat preset(16);
  auto p444 = load(p, &preset);
  ASSERT_TRUE(p444);
  EXPECT_EQ(p444->getPixel(0, 0), 0x0FFF);
  EXPECT_EQ(p444->getPixel(1, 0), 0x0F84);
  EXPECT_EQ(p444->getPixel(2, 1), 0x01C6);
}

TEST_F(ImageFileTest, AlphaIsIgnored) {
  std::vector<std::vector<uint8_t>> rows = {{255, 0, 0, 0, 0, 255, 0, 128, 0, 0, 255, 255}};
  std::string p = path("rgba.png");
  ASSERT_TRUE(writePng(p, 3, 1, PNG_COLOR_TYPE_RGBA, 8, rows));
  auto s = load(p, &Screen565);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->getPixel(0, 0), 0xF800) << "fully transparent, colour kept";
  EXPECT_EQ(s->getPixel(1, 0), 0x07E0);
  EXPECT_EQ(s->getPixel(2, 0), 0x001F);
}

TEST_F(ImageFileTest, PalettedImagesLookTheirColoursUp) {
  const std::vector<RGB> palette = {{0, 0, 0}, {255, 0, 0}, {10, 20, 30}, {255, 255, 255}, {100, 150, 200}};
  const std::vector<std::vector<uint8_t>> indices = {{0, 1, 2, 3, 4}, {4, 3, 2, 1, 0}, {2, 2, 1, 1, 0}};
  std::string p8 = path("pal8.png");
  ASSERT_TRUE(writePng(p8, 5, 3, PNG_COLOR_TYPE_PALETTE, 8, indices, palette));
  // The same picture packed two pixels to a byte.
  std::vector<std::vector<uint8_t>> packed;
  for (const auto& row : indices)
    packed.push_back({uint8_t(row[0] << 4 | row[1]), uint8_t(row[2] << 4 | row[3]), uint8_t(row[4] << 4)});
  std::string p4 = path("pal4.png");
  ASSERT_TRUE(writePng(p4, 5, 3, PNG_COLOR_TYPE_PALETTE, 4, packed, palette));

  for (const std::string& p : {p8, p4}) {
    SCOPED_TRACE(p);
    auto s = load(p, &Screen565);
    ASSERT_TRUE(s);
    for (int y = 0; y < 3; y++)
      for (int x = 0; x < 5; x++) EXPECT_EQ(s->getPixel(x, y), rgb565(palette[indices[y][x]])) << x << "," << y;

    // Without a format, and into an 8-bit surface, the indices themselves.
    auto own = load(p, nullptr);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->format.bytesPerPixel, 1);
    PixelFormat index8(8);
    auto tiles = load(p, &index8);
    ASSERT_TRUE(tiles);
    for (int y = 0; y < 3; y++) {
      for (int x = 0; x < 5; x++) {
        EXPECT_EQ(own->getPixel(x, y), indices[y][x]) << x << "," << y;
        EXPECT_EQ(tiles->getPixel(x, y), indices[y][x]) << x << "," << y;
      }
    }
  }
}

TEST_F(ImageFileTest, GreyImages) {
  std::string p = path("grey.png");
  ASSERT_TRUE(writePng(p, 4, 1, PNG_COLOR_TYPE_GRAY, 8, {{0, 8, 128, 255}}));
  auto s = load(p, &Screen565);
  ASSERT_TRUE(s);
  const uint8_t grey[] = {0, 8, 128, 255};
  for (int x = 0; x < 4; x++) EXPECT_EQ(s->getPixel(x, 0), rgb565({grey[x], grey[x], grey[x]})) << x;
}

TEST_F(ImageFileTest, MissingOrDamagedFilesGiveNull) {
  EXPECT_FALSE(load(path("missing.png"), &Screen565));
  std::string bad = path("bad.png");
  FILE* f = fopen(bad.c_str(), "wb");
  fputs("\x89PNG\r\n\x1a\nnot really", f);
  fclose(f);
  EXPECT_FALSE(load(bad, &Screen565));

  // A file cut in the middle of its image data.
  std::string whole = path("whole.png");
  std::vector<std::vector<uint8_t>> rows(64, std::vector<uint8_t>(64 * 3));
  for (int y = 0; y < 64; y++)
    for (int i = 0; i < 64 * 3; i++) rows[y][i] = uint8_t(y * 7 + i * 13);
  ASSERT_TRUE(writePng(whole, 64, 64, PNG_COLOR_TYPE_RGB, 8, rows));
  FILE* in = fopen(whole.c_str(), "rb");
  std::vector<char> bytes(100000);
  size_t n = fread(bytes.data(), 1, bytes.size(), in);
  fclose(in);
  std::string cut = path("cut.png");
  FILE* out = fopen(cut.c_str(), "wb");
  fwrite(bytes.data(), 1, n / 2, out);
  fclose(out);
  // The structure check refuses it before the decoder could keep half an image.
  EXPECT_FALSE(load(cut, &Screen565));
}

// A file cut inside a chunk before the image data made the decoder loop for
// ever on CRC warnings, filling standard error. Every cut now gives null at
// once, and the decoder's own warnings never reach standard error.
TEST_F(ImageFileTest, FileCutBeforeTheImageDataGivesNullQuietly) {
  const PngBuilder png = PngBuilder::typical(8, 8);
  const std::vector<unsigned char> file = png.bytes();
  const std::string cut = path("cut-early.png");
  testing::internal::CaptureStderr();
  for (size_t length = png.offsetOf(1); length < png.offsetOf(4); length++) {
    FILE* out = fopen(cut.c_str(), "wb");
    ASSERT_TRUE(out);
    fwrite(file.data(), 1, length, out);
    fclose(out);
    EXPECT_FALSE(load(cut, &Screen565)) << "cut at " << length;
  }
  // A whole file with the same chunks loads.
  const std::string whole = path("whole-typical.png");
  FILE* out = fopen(whole.c_str(), "wb");
  ASSERT_TRUE(out);
  fwrite(file.data(), 1, file.size(), out);
  fclose(out);
  auto s = load(whole, &Screen565);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_TRUE(s);
  unsigned char rgb[3];
  PngBuilder::colour(7, 5, rgb);
  EXPECT_EQ(s->getPixel(7, 5), rgb565(RGB{rgb[0], rgb[1], rgb[2]}));
}
