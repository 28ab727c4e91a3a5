// A screen several times the 176 x 208 layout: the world keeps the screen's
// whole resolution while the menus and the race display are drawn at the
// largest whole factor that fits, each of their pixels a k x k block.
#include <gtest/gtest.h>

#include <cstdio>

#include "BitmapFont.h"
#include "Car.h"
#include "Environment.h"
#include "GameEngine.h"
#include "GameTestData.h"
#include "Menu.h"
#include "framework/headless/HeadlessFramework.h"

namespace {

// Whether `text` drawn by `font` at layout (x, y) with `mask` shows on the
// frame with every pixel it sets as a whole k x k block of that colour, and
// some pixel between its strokes in another colour (a bright sky alone would
// pass the first half).
::testing::AssertionResult textInBlocks(const Game::Surface* frame, int k, BitmapFont* font, const char* text, int x,
                                        int y, Game::Surface::Pixel mask) {
  Game::PixelFormat format = frame->format;
  Game::Surface reference(&format, frame->width / k, frame->height / k);
  reference.clear(0);
  font->renderText(&reference, text, x, y, mask);
  int drawn = 0, between = 0;
  const int boxRight = x + font->getTextWidth(text), boxBottom = y + int(font->getHeight());
  for (int ly = 0; ly < reference.height; ly++) {
    for (int lx = 0; lx < reference.width; lx++) {
      const Game::Surface::Pixel want = reference.getPixel(lx, ly);
      if (!want) {
        if (lx >= x && lx < boxRight && ly >= y && ly < boxBottom && frame->getPixel(lx * k, ly * k) != mask) between++;
        continue;
      }
      drawn++;
      for (int fy = ly * k; fy < ly * k + k; fy++) {
        for (int fx = lx * k; fx < lx * k + k; fx++) {
          if (frame->getPixel(fx, fy) != want) {
            return ::testing::AssertionFailure() << "\"" << text << "\": frame pixel (" << fx << ", " << fy << ") is "
                                                 << frame->getPixel(fx, fy) << ", not " << want;
          }
        }
      }
    }
  }
  if (drawn == 0) return ::testing::AssertionFailure() << "\"" << text << "\" draws nothing";
  if (between == 0) return ::testing::AssertionFailure() << "\"" << text << "\": nothing between its strokes";
  return ::testing::AssertionSuccess();
}

// The share, in per cent, of the k x k blocks in rows [top, bottom) whose
// pixels are not all one colour: none on a picture merely enlarged.
int mixedBlockPercent(const Game::Surface* frame, int k, int top, int bottom) {
  int blocks = 0, mixed = 0;
  for (int by = top / k; (by + 1) * k <= bottom; by++) {
    for (int bx = 0; (bx + 1) * k <= frame->width; bx++) {
      blocks++;
      const Game::Surface::Pixel first = frame->getPixel(bx * k, by * k);
      bool same = true;
      for (int y = by * k; y < by * k + k && same; y++) {
        for (int x = bx * k; x < bx * k + k && same; x++) same = frame->getPixel(x, y) == first;
      }
      if (!same) mixed++;
    }
  }
  return blocks ? mixed * 100 / blocks : 0;
}

// The menu entry `index` (not the selected one, which sways) where the
// menu's last layout put it, in layout pixels.
void menuEntryPlace(Environment* env, int index, int layoutWidth, const char** text, int* x, int* y) {
  Menu* menu = env->getMenu();
  MenuItem* item = menu->getItem(unsigned(index));
  ASSERT_NE(item, nullptr);
  const int pitch = int(env->getFont()->getHeight()) + 2;
  *text = item->getText();
  *y = menu->selectionBarTargetY + (index - menu->getSelectionIndex()) * pitch + menu->offsetY;
  *x = layoutWidth / 2 - env->getFont()->getTextWidth(*text) / 2;
}

}  // namespace

TEST(GameLargeScreenTest, DisplayDrawnInWholeBlocksOverAWorldAtFullResolution) {
  GameTestData data;
  const struct Case {
    int width, height, k;
  } cases[] = {
      {528, 624, 3},  // exactly three times the layout
      {640, 480, 2},  // not a multiple: 320 x 240 laid out
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    HeadlessFramework::Options o;
    o.dataDirectory = data.path;
    o.width = c.width;
    o.height = c.height;
    o.audio = true;
    o.audioFrames = 2048;
    HeadlessFramework host(o);
    host.setTicks(1000);
    host.start();
    GameEngine* engine = static_cast<GameEngine*>(host.engine);
    Environment* env = engine->getEnvironment();
    const int layoutWidth = c.width / c.k;
    int frame = 0;
    auto frames = [&](int n) {
      for (int i = 0; i < n; i++) {
        host.advanceTicks(16);
        host.frame();
        if (++frame % 5 == 0) host.renderAudio();
      }
    };
    host.frame();
    frames(20);
    ASSERT_EQ(engine->getState(), GameEngine::MainMenuState);
    ASSERT_EQ(host.screen->width, c.width);
    ASSERT_EQ(host.screen->height, c.height);
    const char* text = nullptr;
    int x = 0, y = 0;
    menuEntryPlace(env, 1, layoutWidth, &text, &x, &y);
    EXPECT_TRUE(textInBlocks(host.screen, c.k, env->getFont(), text, x, y, 0xffff)) << "main menu";

    for (int i = 0; i < 3; i++) {  // "Single Race", the first car, the first track
      host.pressAndReleaseKey(GameEngine::KeyReturn);
      frames(14);
    }
    frames(3);
    host.pressAndReleaseKey(GameEngine::KeyReturn);  // the intro, on to the countdown
    host.pressAndReleaseKey(GameEngine::KeyR);
    frames(300);
    ASSERT_EQ(engine->getState(), GameEngine::RaceState);
    // The lap count at the foot of the display, over the ground.
    Car* car = env->getCars().getItem(0);
    char lap[32];
    std::snprintf(lap, sizeof(lap), "lap %d of %d", car->getLapCount() + 1, car->lapsToFinish);
    const int h = int(env->getFont()->getHeight());
    EXPECT_TRUE(textInBlocks(host.screen, c.k, env->getFont(), lap, 4, c.height / c.k - 2 * h, 0xffff)) << "race display";
    // The ground and the cars below the display keep their own pixels.
    EXPECT_GT(mixedBlockPercent(host.screen, c.k, c.height / 2, c.height - c.height / 4), 20) << "race view";

    host.pressAndReleaseKey(GameEngine::KeyEscape);  // the race menu over the race
    frames(14);
    ASSERT_EQ(engine->getState(), GameEngine::RaceMenuState);
    menuEntryPlace(env, 1, layoutWidth, &text, &x, &y);
    EXPECT_TRUE(textInBlocks(host.screen, c.k, env->getFont(), text, x, y, 0xffff)) << "race menu";
    host.stop();
  }
}
