// The 2D layer of a frame several times the 176 x 208 layout: its factor,
// how its drawn pixels reach the frame, and where effects on it land.
#include <gtest/gtest.h>

#include "Overlay.h"

namespace {

Game::PixelFormat rgb565() { return Game::PixelFormat(16, 0xF800, 11, 0x07E0, 5, 0x001F, 0); }

}  // namespace

TEST(OverlayTest, FactorIsTheLargestWholeOneThatFitsBothWays) {
  const struct Case {
    int width, height, factor;
  } cases[] = {
      {176, 208, 1}, {351, 415, 1}, {352, 416, 2}, {640, 480, 2}, {528, 624, 3},
      {1920, 1080, 5}, {3840, 2160, 10}, {100, 100, 1}, {0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    EXPECT_EQ(Overlay::factorFor(c.width, c.height), c.factor);
  }
}

TEST(OverlayTest, NoLayerAtTheLayoutsOwnSize) {
  Game::PixelFormat f = rgb565();
  Game::Surface frame(&f, 176, 208);
  frame.clear(0x1234);
  Overlay overlay;
  EXPECT_EQ(overlay.begin(&frame), &frame);
  EXPECT_FALSE(overlay.active());
  int x = 3, y = 4, w = 5, h = 6;
  EXPECT_EQ(overlay.effectTarget(&frame, x, y, w, h), &frame);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 4);
  EXPECT_EQ(w, 5);
  EXPECT_EQ(h, 6);
  overlay.end();
  EXPECT_EQ(frame.getPixel(100, 100), 0x1234);
}

TEST(OverlayTest, DrawnPixelsBecomeBlocksAndTheRestShowsTheFrame) {
  Game::PixelFormat f = rgb565();
  // 2 x 176 + 5 by 2 x 208 + 3: a layer of 178 x 209, the last column and
  // row reaching the frame's edge.
  Game::Surface frame(&f, 357, 419);
  frame.clear(0x1234);
  Overlay overlay;
  Game::Surface* layer = overlay.begin(&frame);
  ASSERT_NE(layer, &frame);
  ASSERT_EQ(overlay.scale(), 2);
  EXPECT_EQ(layer->width, 178);
  EXPECT_EQ(layer->height, 209);
  layer->setPixel(1, 1, 0);  // drawn black is drawn, not a hole
  layer->setPixel(177, 208, 0xF800);
  overlay.end();
  const struct Probe {
    int x, y;
    Game::Surface::Pixel want;
  } probes[] = {
      {2, 2, 0},      {3, 3, 0},      {1, 1, 0x1234},  {4, 2, 0x1234},  // the block and its neighbours
      {354, 416, 0xF800}, {356, 418, 0xF800}, {353, 416, 0x1234},      // the corner block to the edge
      {100, 100, 0x1234},
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(testing::Message() << p.x << ", " << p.y);
    EXPECT_EQ(frame.getPixel(p.x, p.y), p.want);
  }
  // The layer is keyed again: a second flush leaves the frame as it is.
  frame.clear(0x1234);
  overlay.flush();
  EXPECT_EQ(frame.getPixel(2, 2), 0x1234);
}

TEST(OverlayTest, EffectsLandOnTheFrameAfterWhatTheLayerDrew) {
  Game::PixelFormat f = rgb565();
  Game::Surface frame(&f, 530, 625);  // a layer of 176 x 208 at 3
  frame.clear(0);
  Overlay overlay;
  Game::Surface* layer = overlay.begin(&frame);
  ASSERT_EQ(overlay.scale(), 3);
  layer->setPixel(10, 10, 0xFFFF);
  const struct Case {
    int x, y, w, h;
    int wantX, wantY, wantW, wantH;
  } cases[] = {
      {10, 10, 4, 2, 30, 30, 12, 6},
      {0, 200, 176, 8, 0, 600, 530, 25},  // to the frame's far edges
  };
  for (const Case& c : cases) {
    int x = c.x, y = c.y, w = c.w, h = c.h;
    EXPECT_EQ(overlay.effectTarget(layer, x, y, w, h), &frame);
    EXPECT_EQ(x, c.wantX);
    EXPECT_EQ(y, c.wantY);
    EXPECT_EQ(w, c.wantW);
    EXPECT_EQ(h, c.wantH);
  }
  // What the layer drew before the effect is on the frame already.
  EXPECT_EQ(frame.getPixel(31, 32), 0xFFFF);
  EXPECT_EQ(layer->getPixel(10, 10), Overlay::keyFor(f));
}
