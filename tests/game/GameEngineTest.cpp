#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BitmapFont.h"
#include "Environment.h"
#include "GameEngine.h"
#include "GameEngineProbe.h"
#include "Menu.h"
#include "Rasterizer.h"
#include "ShellTestData.h"
#include "StepClock.h"
#include "View.h"
#include "World.h"
#include "framework/headless/HeadlessFramework.h"

namespace {

// Counts the fixed steps each frame runs, by a millisecond host clock.
struct StepCounter {
  StepClock clock;
  int frame(unsigned int ticks) {
    int steps = 0;
    if (clock.begin(GameEngine::clockTime(ticks, 1000)))
      for (; clock.due(); clock.stepped()) steps++;
    return steps;
  }
};

TEST(GameEngineClockTest, StepsPerFrame) {
  struct Frame {
    unsigned int ticks;
    int steps;
  };
  // 1000 ticks a second; the clock counts 1/256 s, a step is 2/256 s.
  const Frame frames[] = {
      {1000, 0},  // the first frame only starts the clock
      {1016, 2},  // 60 frames a second: 4/256 s a frame, two steps each
      {1033, 2},
      {1050, 2},
      {1051, 0},  // short frames add up...
      {1054, 0},
      {1058, 1},  // ...to 2/256 s since 1050 (clock 268 → 270): one step
      {1558, 0},  // half a second: a stall, skipped
      {1566, 1},  // and the count resumes from the new time (398 → 400)
      {2060, 63}, // just under half a second (127/256 s) is caught up; the odd unit is kept (527, 1 left)
      {2061, 0},  // still 527
      {2064, 1},  // 528: with the unit kept, a whole step
  };
  StepCounter c;
  for (const Frame& f : frames) EXPECT_EQ(c.frame(f.ticks), f.steps) << "ticks " << f.ticks;
}

// The part of a step left over by one frame counts towards the next: the
// game runs 128 steps a second at every frame rate, the 60 a second the host
// draws by default included.
TEST(GameEngineClockTest, EveryFrameRateRunsOneHundredTwentyEightStepsASecond) {
  for (int fps : {60, 50, 30, 75, 144, 1000}) {
    StepCounter c;
    c.frame(5000);
    int steps = 0;
    for (int i = 1; i <= fps; i++) steps += c.frame(5000 + unsigned(i * 1000 / fps));
    EXPECT_EQ(steps, 128) << fps << " frames a second";
  }
}

TEST(GameEngineClockTest, WideClockMatchesTheNarrowFormAndKeepsStepping) {
  for (unsigned int t : {0u, 1u, 999u, 65535u, 1000000u, (1u << 24) - 1}) {
    EXPECT_EQ(uint32_t(GameEngine::clockTime(t, 1000)), ((t * 256u) / 1000u) * 256u) << t;
    EXPECT_EQ(uint32_t(GameEngine::clockTime(t, 50)), ((t * 256u) / 50u) * 256u) << t;
  }
  EXPECT_EQ(GameEngine::clockTime(7, 0), 0);

  // Across the old overflow of ticks × 256 (4.66 h), the wide clock's own
  // wrap at 2^32 (18.2 h) and the host's tick counter wrapping (49.7 days).
  struct Run {
    unsigned int start;
    int firstFrameSteps;  // the frame that crosses a backward jump restarts
  };
  const Run runs[] = {{(1u << 24) - 100, 2}, {65536000u - 100, 2}, {0xFFFFFFFFu - 100, 2}};
  for (const Run& r : runs) {
    SCOPED_TRACE(r.start);
    StepCounter c;
    c.frame(r.start);
    int total = 0, stalls = 0;
    for (int i = 1; i <= 30; i++) {
      const int n = c.frame(r.start + unsigned(i) * 16u);
      total += n;
      stalls += n == 0;
    }
    EXPECT_LE(stalls, 1) << "at most the one frame where the host's counter wraps";
    EXPECT_GE(total, 29 * 2);
  }
}

TEST(GameEngineClockTest, PreventWarpingDropsElapsedTime) {
  StepCounter c;
  c.frame(1000);
  c.frame(1016);
  ASSERT_TRUE(c.clock.begin(GameEngine::clockTime(1300, 1000)));
  c.clock.skipToNow();
  EXPECT_FALSE(c.clock.due());
  EXPECT_EQ(c.frame(1300), 0);
  EXPECT_EQ(c.frame(1316), 2);
}

// The whole engine on the headless framework.
class GameEngineTest : public ::testing::Test {
protected:
  shelltest::DataDirectory data;
  std::unique_ptr<HeadlessFramework> host;

  void startWith(HeadlessFramework::Options options) {
    host = std::make_unique<HeadlessFramework>(options);
    host->setTicks(1000);
    host->start();
  }
  void start() {
    HeadlessFramework::Options options;
    options.dataDirectory = data.path;
    startWith(options);
  }
  GameEngine* engine() { return static_cast<GameEngine*>(host->engine); }
  Menu* menu() { return engine()->getEnvironment()->getMenu(); }

  void writeFont(const char* name, int height) {
    data.makeDirectory("fonts");
    int width = 0;
    std::vector<uint8_t> strip = shelltest::fontStrip(height, 250, 250, 250, &width);
    ASSERT_TRUE(shelltest::writeRgbaPng(data.file(name), width, height, strip));
  }
};

TEST_F(GameEngineTest, CreatedIdle) {
  start();
  GameEngine* e = engine();
  EXPECT_EQ(e->getState(), GameEngine::IdleState);
  EXPECT_EQ(probe(e).oldState(), GameEngine::IdleState);
  EXPECT_EQ(e->getStepClock().steppedUpTo(), 0);
  ASSERT_NE(e->getEnvironment(), nullptr);
  EXPECT_EQ(e->getEnvironment()->parent, static_cast<Object*>(e));
  EXPECT_EQ(e->getEnvironment()->getScreen(), host->screen);
  EXPECT_STREQ(e->getMenuItems().practice.getText(), "Single Race");
  EXPECT_STREQ(e->getMenuItems().restart.getText(), "Restart Race");
  EXPECT_STREQ(e->getMenuItems().aiCount.getText(), "");
  EXPECT_TRUE(probe(e).menuItemList().autoDelete);
}

TEST_F(GameEngineTest, FirstFrameGoesThroughLoadingToTheMainMenu) {
  start();
  GameEngine* e = engine();
  ASSERT_TRUE(host->frame());
  EXPECT_EQ(e->getState(), GameEngine::MainMenuState);
  EXPECT_EQ(probe(e).oldState(), GameEngine::LoadingState);
  EXPECT_EQ(e->getStepClock().steppedUpTo(), GameEngine::clockTime(1000, 1000)) << "the clock started";
  EXPECT_EQ(probe(e).stateChangeTime(), 1000);

  Menu* m = menu();
  ASSERT_EQ(m->getItemCount(), 8);
  const MenuEntries& items = e->getMenuItems();
  const MenuItem* expected[] = {&items.practice, &items.timeTrial, &items.championship, &items.trackEditor,
                                &items.settings, &items.help,      &items.credits,      &items.quit};
  for (int i = 0; i < 7; i++) EXPECT_EQ(m->getItem(unsigned(i)), expected[i]);
  EXPECT_TRUE(m->topLevelMenu);
  EXPECT_EQ(m->clipMinY, 208 - 128);
  EXPECT_EQ(e->getEnvironment()->getWorld()->getRenderableSet().getCount(), 0);
  EXPECT_EQ(e->getLogo(), nullptr);
  EXPECT_EQ(host->exitCount, 0);

  // The menu's GoUp from its clearing is collected and changes nothing.
  host->runFrames(3, 16);
  EXPECT_EQ(e->getState(), GameEngine::MainMenuState);
}

TEST_F(GameEngineTest, EscapeBeforeTheFirstFrameEndsTheProgram) {
  start();
  host->pressKey(27);
  EXPECT_FALSE(host->frame());
  EXPECT_EQ(host->exitCount, 1);
  EXPECT_EQ(engine()->getState(), GameEngine::IdleState);

  // Other keys in the idle state do nothing.
  start();
  host->exitCount = 0;
  Game::Event e(Game::Event::KeyPressEvent);
  e.key.code = 13;
  engine()->handleEvent(&e);
  EXPECT_EQ(host->exitCount, 0);
}

TEST_F(GameEngineTest, QuitFromTheMainMenu) {
  start();
  host->frame();
  host->pressKey(273);  // Up wraps from "Single Race" to "Quit"
  host->runFrames(1, 16);
  EXPECT_EQ(menu()->getSelection(), &engine()->getMenuItems().quit);
  host->pressKey(13);
  int frames = host->runFrames(100, 16);
  EXPECT_EQ(host->exitCount, 1);
  EXPECT_EQ(engine()->getState(), GameEngine::QuitState);
  // Ten animation steps of 1/64 s: the frame after about 160 ms.
  EXPECT_GE(frames, 9);
  EXPECT_LE(frames, 12);
}

TEST_F(GameEngineTest, EscapeOnTheMainMenuIsIgnored) {
  start();
  host->frame();
  host->pressKey(27);
  EXPECT_EQ(host->runFrames(40, 16), 40);
  EXPECT_EQ(engine()->getState(), GameEngine::MainMenuState);
  EXPECT_EQ(host->exitCount, 0);
}

TEST_F(GameEngineTest, SetStateToTheCurrentStateDoesNothing) {
  start();
  host->frame();
  GameEngine* e = engine();
  host->advanceTicks(500);
  probe(e).setState(GameEngine::MainMenuState);
  EXPECT_EQ(probe(e).stateChangeTime(), 1000);
  EXPECT_EQ(probe(e).oldState(), GameEngine::LoadingState);
}

TEST_F(GameEngineTest, DestroyedEngineWritesItsSettings) {
  start();
  host->frame();
  engine()->getEnvironment()->setMusicVolume(48);
  host->stop();
  const std::vector<uint8_t> file = data.read("settings.tag");
  ASSERT_EQ(file.size(), 40u);
  EXPECT_EQ(file[28], 48);
}

TEST_F(GameEngineTest, MenuMusicIsRequestedWithAudio) {
  HeadlessFramework::Options options;
  options.dataDirectory = data.path;
  options.audio = true;
  startWith(options);
  ASSERT_NE(engine()->getEnvironment()->getMixer(), nullptr);
  host->frame();
  EXPECT_EQ(std::string(engine()->getEnvironment()->getScheduledMusicName()), data.file("music/menu.mod.tag"));
  EXPECT_TRUE(engine()->getEnvironment()->isMusicChangeScheduled());
  host->renderAudio();
  EXPECT_FALSE(engine()->getEnvironment()->isMusicChangeScheduled());
}

TEST_F(GameEngineTest, WithoutAScreenNothingReachesTheMissingEnvironment) {
  HeadlessFramework::Options options;
  options.dataDirectory = data.path;
  options.video = false;
  options.audio = true;
  startWith(options);
  EXPECT_EQ(engine()->getEnvironment(), nullptr);
  host->pressKey(27);
  host->pressKey(13);
  EXPECT_TRUE(host->frame());
  EXPECT_EQ(host->exitCount, 0) << "events are ignored";
  memset(host->audio->data, 0x7F, size_t(host->audio->bytes));
  host->renderAudio();
  for (int i = 0; i < host->audio->bytes; i++) ASSERT_EQ(host->audio->data[i], 0) << "silence at byte " << i;
  Game::Surface* none = nullptr;
  engine()->renderVideo(none);
  host->stop();
  EXPECT_FALSE(data.exists("settings.tag"));
}

TEST_F(GameEngineTest, ASecondScreenLeavesNothingOnTheOld) {
  start();
  host->frame();
  GameEngine* e = engine();
  Environment* env = e->getEnvironment();
  Game::PixelFormat f = host->screen->format;
  auto bigger = std::make_unique<Game::Surface>(&f, 240, 320);
  e->configureVideo(bigger.get());
  EXPECT_EQ(e->getEnvironment(), env) << "the environment, its menu and settings stay";
  EXPECT_EQ(env->getScreen(), bigger.get());
  EXPECT_EQ(env->getRasterizer()->screen, bigger.get());
  EXPECT_EQ(env->getView()->rasterizer, env->getRasterizer());
  // The old surface goes, as the host frees it; frames draw on the new one.
  delete host->screen;
  host->screen = nullptr;
  bigger->clear(0x1234);
  e->renderVideo(bigger.get());
  EXPECT_EQ(bigger->getPixel(0, 0), 0) << "the main menu cleared the new screen";
  e->getEnvironment()->getWorld()->render(e->getEnvironment()->getRenderContext());
  host->screen = bigger.release();
}

TEST_F(GameEngineTest, MainMenuDrawnWithTheDataDirectorysFontAndLogo) {
  writeFont("fonts/default.png", 7);
  std::vector<uint8_t> logo(size_t(40 * 20 * 4), 0);
  for (size_t i = 0; i < logo.size(); i += 4) logo[i] = 255, logo[i + 3] = 255;
  ASSERT_TRUE(shelltest::writeRgbaPng(data.file("logo.png"), 40, 20, logo));
  start();
  host->runFrames(5, 16);
  GameEngine* e = engine();
  ASSERT_NE(e->getLogo(), nullptr);
  const Game::Surface* s = host->screen;
  // The logo's top-left corner at (176/2 − 20, 208/3 − 20) = (68, 49).
  EXPECT_EQ(s->getPixel(68, 49), 0xF800);
  EXPECT_EQ(s->getPixel(107, 68), 0xF800);
  EXPECT_EQ(s->getPixel(67, 49), 0);
  EXPECT_EQ(s->getPixel(108, 68), 0);
  // Five items of 7 + 2 rows centred below row 80: some text drawn there.
  int lit = 0;
  for (int y = 80; y < 208; y++)
    for (int x = 0; x < 176; x++) lit += s->getPixel(x, y) != 0;
  EXPECT_GT(lit, 50);

  // Leaving the main menu frees the logo: Up wraps to "Quit".
  host->pressKey(273);
  host->runFrames(1, 16);
  host->pressKey(13);
  host->runFrames(100, 16);
  ASSERT_EQ(e->getState(), GameEngine::QuitState);
  EXPECT_EQ(e->getLogo(), nullptr);
}

TEST_F(GameEngineTest, NoDataDirectoryStillStartsToAnEmptyMenu) {
  startWith(HeadlessFramework::Options());
  EXPECT_EQ(host->runFrames(10, 16), 10);
  EXPECT_EQ(engine()->getState(), GameEngine::MainMenuState);
  EXPECT_EQ(engine()->getEnvironment()->getFont()->getHeight(), 0u);
  const Game::Surface* s = host->screen;
  for (int y = 0; y < s->height; y++)
    for (int x = 0; x < s->width; x++) ASSERT_EQ(s->getPixel(x, y), 0) << x << "," << y;
}

TEST_F(GameEngineTest, EmphasisColourIsTheFullRedField) {
  start();
  EXPECT_EQ(engine()->getEmphasisColor(host->screen), 0xF800);
  Game::PixelFormat f444(16);
  Game::Surface s444(&f444, 4, 4);
  EXPECT_EQ(engine()->getEmphasisColor(&s444), 0x0F00);
}

}  // namespace
