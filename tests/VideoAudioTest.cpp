/*
 * Pins the preset pixel layouts: 16-bit uses four-bit green, 8-bit has no red mask.
 */
#include <gtest/gtest.h>

#include "engine/Engine.h"

using namespace Game;

TEST(PixelFormatTest, Presets) {
  PixelFormat f16(16);
  EXPECT_EQ(f16.bytesPerPixel, 2);
  EXPECT_EQ(f16.rmask, 0x0F00);
  EXPECT_EQ(f16.gsize, 4);
  PixelFormat f8(8);
  EXPECT_EQ(f8.bytesPerPixel, 1);
  EXPECT_EQ(f8.rmask, 0);
}
