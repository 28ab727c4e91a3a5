#include "framework/common/PixelScaler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// A 3 x 2 picture into a destination with padded rows and a guard value
// around the target block: every block is the source pixel, nothing else is
// touched.
TEST(PixelScalerTest, EachPixelBecomesASquareBlockInsidePaddedRows) {
  const uint16_t src[2][4] = {{1, 2, 3, 0xdead}, {4, 5, 6, 0xdead}};  // 4-pixel pitch, 3 used
  for (int factor : {1, 2, 3, 7}) {
    SCOPED_TRACE(factor);
    const int dstW = 3 * factor + 5;  // room to the right, so the pitch is not the row
    std::vector<uint16_t> dst(size_t(dstW) * (2 * factor + 1), 0xbeef);
    PixelScaler::scale(&src[0][0], 3, 2, 8, dst.data(), dstW * 2, factor);
    for (int y = 0; y < 2 * factor + 1; y++) {
      for (int x = 0; x < dstW; x++) {
        uint16_t want = 0xbeef;
        if (y < 2 * factor && x < 3 * factor) want = src[y / factor][x / factor];
        ASSERT_EQ(dst[size_t(y) * dstW + x], want) << x << "," << y;
      }
    }
  }
}

TEST(PixelScalerTest, NothingWrittenForEmptyPicturesOrBadFactors) {
  uint16_t src[1] = {7};
  uint16_t dst[4] = {0, 0, 0, 0};
  PixelScaler::scale(src, 0, 1, 2, dst, 4, 2);
  PixelScaler::scale(src, 1, 1, 2, dst, 4, 0);
  PixelScaler::scale(nullptr, 1, 1, 2, dst, 4, 2);
  for (uint16_t v : dst) EXPECT_EQ(v, 0);
}

TEST(PixelScalerTest, FitFactorIsTheLargestWholeFactorThatFits) {
  struct Case {
    int w, h, areaW, areaH, want;
  } cases[] = {
      {176, 208, 1920, 1080 - 64, 4},   // 4 x 208 = 832, 5 x 208 = 1040 > 1016
      {176, 208, 1280, 1024, 4},
      {176, 208, 1920, 1080, 5},
      {176, 208, 176, 208, 1},
      {176, 208, 100, 100, 1},          // not even 1 fits: still 1
      {176, 208, 3840, 2160, 10},
      {2, 2, 100000, 100000, PixelScaler::MaxFactor},
      {0, 208, 1920, 1080, 1},
      {176, 208, 352, 415, 1},          // exactly one pixel short of 2 high
      {176, 208, 352, 416, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PixelScaler::fitFactor(c.w, c.h, c.areaW, c.areaH), c.want) << c.areaW << "x" << c.areaH;
  }
}

}  // namespace
