// The desktop icons: the picture's inked part centred on the backdrop at the
// largest whole factor that leaves the margin, shrunk only when even its own
// size does not fit.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "IconMaker.h"

namespace {

constexpr uint32_t Back = 0x1c2c5c;
constexpr uint32_t Ink = 0xffa040;

// A w x h block of ink with an empty border of `pad` pixels all round.
RgbImage block(int w, int h, int pad) {
  RgbImage image(w + 2 * pad, h + 2 * pad);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.set(pad + x, pad + y, Ink);
  return image;
}

// The bounding box of the icon's ink: left, top, width, height.
std::array<int, 4> inked(const RgbImage& icon) {
  int left = icon.width, top = icon.height, right = -1, bottom = -1;
  for (int y = 0; y < icon.height; ++y)
    for (int x = 0; x < icon.width; ++x)
      if (icon.get(x, y) == Ink) {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
      }
  return {left, top, right - left + 1, bottom - top + 1};
}

}  // namespace

TEST(IconMakerTest, InkIsCentredAtTheLargestWholeFactor) {
  struct Case {
    int w, h, size;
    std::array<int, 4> box;
  };
  const Case cases[] = {
      // 16: 14 pixels of room, a 3-high picture fits 4 times.
      {2, 3, 16, {4, 2, 8, 12}},
      {13, 14, 16, {1, 1, 13, 14}},
      // Too tall for the margin but not for the icon: its own size.
      {10, 16, 16, {3, 0, 10, 16}},
      {13, 14, 256, {24, 16, 208, 224}},
      {13, 14, 32, {3, 2, 26, 28}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " at " + std::to_string(c.size));
    const RgbImage icon = IconMaker::make(block(c.w, c.h, 3), c.size, Back);
    ASSERT_EQ(icon.width, c.size);
    ASSERT_EQ(icon.height, c.size);
    EXPECT_EQ(inked(icon), c.box);
    for (uint32_t p : icon.pixels) ASSERT_TRUE(p == Back || p == Ink) << "every pixel opaque";
  }
}

TEST(IconMakerTest, LargePicturesShrinkAndEmptyOnesLeaveTheBackdrop) {
  const RgbImage shrunk = IconMaker::make(block(64, 32, 0), 16, Back);
  EXPECT_EQ(inked(shrunk), (std::array<int, 4>{0, 4, 16, 8}));
  const RgbImage empty = IconMaker::make(RgbImage(5, 5), 16, Back);
  for (uint32_t p : empty.pixels) ASSERT_EQ(p, Back);
}
