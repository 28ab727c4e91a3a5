// Pixel checks of the screens the headless engine draws with the test fonts:
// where each text goes and in which colour, the settings percentages, the
// records beside the track map, the results' rank suffix, the energy bar, the
// name entry, and the race display's effects and guards.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "BitmapFont.h"
#include "Car.h"
#include "Controls.h"
#include "GameFixture.h"
#include "HudPixels.h"
#include "Menu.h"
#include "ScreenText.h"
#include "TimeFormat.h"
#include "Track.h"

namespace {

// Walks the engine through its menus with GameFixture, then compares what is on the surface with
// texts and pixels placed by the same font metrics the screens use. The GameScreens tests each
// start an engine of their own, while the RaceDisplay tests begin inside a running race. A test
// either runs a frame, so that the engine draws its current state, or clears the surface and calls
// one render function through the probe, so that the scene behind cannot affect the result. State
// the game would take long to reach, such as records, results or low energy, is written in
// directly before drawing.
typedef GameEngine E;
typedef Game::Surface::Pixel Pixel;

const Pixel White = 0xffff;
const Pixel Red = 0xf800;  // the emphasis colour of a 5:6:5 screen

int fontHeight(GameFixture& g) { return int(g.env()->getFont()->getHeight()); }

using ScreenText::Line;

void expectLines(GameFixture& g, const std::vector<Line>& lines) {
  int h = fontHeight(g);
  int y = 48;
  for (const Line& line : lines) {
    EXPECT_TRUE(GameFixture::textAt(g.screen(), g.env()->getFont(), line.text, line.detail ? 16 : 8, y, line.detail ? Red : White));
    y += h + 2;
  }
}

TEST(GameScreens, HelpNamesTheKeysOfThisKeyboard) {
  GameFixture g;
  g.start();
  g.chooseEntry(GameFixture::Help);
  ASSERT_EQ(g.engine()->getState(), E::HelpState);
  std::vector<Line> lines(std::begin(ScreenText::Help), std::end(ScreenText::Help));
  lines.insert(lines.end(), std::begin(ScreenText::HelpSelfDriving), std::end(ScreenText::HelpSelfDriving));
  expectLines(g, lines);
  // The shared lines name the keys as shipped, as the player's keyboard shows them.
  const Controls::Action shipped[] = {Controls::Thrust, Controls::Brake, Controls::MenuAction, Controls::SelfDriving};
  for (int i = 0; i < 4; i++) {
    char name[40];
    Controls::describeKey(Controls::gameKey(shipped[i]), name, sizeof name);
    EXPECT_STREQ(lines[size_t(3 + 2 * i)].text, name);
  }
  EXPECT_TRUE(GameFixture::textAt(g.screen(), g.env()->getBigFont(), "Help", 4, 2, White));
}

// Return turns to the page on the ground (each tile's line), Left back,
// and Return on the last page leaves as the one page did.
TEST(GameScreens, HelpHasAPageOnTheGround) {
  GameFixture g;
  g.start();
  g.chooseEntry(GameFixture::Help);
  ASSERT_EQ(g.engine()->getState(), E::HelpState);
  g.choose(E::KeyReturn);
  ASSERT_EQ(g.engine()->getState(), E::HelpState);
  const int h = fontHeight(g);
  int y = int(g.env()->getBigFont()->getHeight()) + 8;
  for (const char* name : {"Turbo", "Dirt", "Recharge", "Bounce", "Border"}) {
    EXPECT_TRUE(GameFixture::textAt(g.screen(), g.env()->getFont(), name, 2 * h + 10, y, White)) << name;
    y += 2 * h + 3;
  }
  g.choose(E::KeyLeft);
  expectLines(g, {{"Steering", false}});
  g.choose(E::KeyRight);
  g.choose(E::KeyReturn);
  EXPECT_EQ(g.engine()->getState(), E::MainMenuState);
}

TEST(GameScreens, CreditsNameTheTeam) {
  GameFixture g;
  g.start();
  g.chooseEntry(GameFixture::Credits);
  ASSERT_EQ(g.engine()->getState(), E::CreditsState);
  ASSERT_NE(g.engine()->getLogo(), nullptr);
  EXPECT_EQ(g.engine()->getLogo()->width, 256);
  expectLines(g, std::vector<Line>(std::begin(ScreenText::Credits), std::end(ScreenText::Credits)));
  EXPECT_TRUE(GameFixture::textAt(g.screen(), g.env()->getBigFont(), "Credits", 4, 2, White));
}

TEST(GameScreens, SettingsPercentages) {
  GameFixture g;
  g.start();
  g.env()->setMusicVolume(24);
  g.chooseEntry(GameFixture::Settings);
  ASSERT_EQ(g.engine()->getState(), E::SettingsMenuState);
  g.frames(1);
  EXPECT_STREQ(g.engine()->getMenuItems().sfxVolume.getText(), "Effects Volume: 75%");
  EXPECT_STREQ(g.engine()->getMenuItems().musicVolume.getText(), "Music Volume: 37%");
  EXPECT_STREQ(g.engine()->getMenuItems().aiCount.getText(), "AI drivers: 3");
  EXPECT_STREQ(g.engine()->getMenuItems().difficulty.getText(), "Difficulty: Normal");
  EXPECT_TRUE(GameFixture::textAt(g.screen(), g.env()->getBigFont(), "Settings", 4, 2, White));
  // The menu draws the entries centred; find the music line's row by its
  // width and the menu layout.
  Menu* menu = g.env()->getMenu();
  int h = fontHeight(g);
  int W = g.screen()->width, H = g.screen()->height;
  int total = 5 * (h + 2);  // the four settings and "Controls"
  int top = H / 2 - total / 2;
  const char* music = "Music Volume: 37%";
  int w = g.env()->getFont()->getTextWidth(music);
  EXPECT_TRUE(GameFixture::textAt(g.screen(), g.env()->getFont(), music, W / 2 - w / 2, top + h + 2 + menu->offsetY, White));
}

TEST(GameScreens, TrackRecordsPlacement) {
  for (int records = 0; records < 4; records++) {
    const bool record = records & 1, total = records & 2;
    GameFixture g;
    g.start();
    g.chooseEntry(0);
    g.chooseEntry(0);
    ASSERT_EQ(g.engine()->getState(), E::ChooseTrackState);
    // The menu reads the tracks as it opens; these stand for records read.
    if (record) g.engine()->getAllTracks().getItem(0)->setBestLapTime(83450, "ACE");
    if (total) g.engine()->getAllTracks().getItem(0)->setBestTotalTime(401230, "PRO");
    g.frames(1);
    int h = fontHeight(g);
    Game::Surface* s = g.screen();
    BitmapFont* font = g.env()->getFont();
    EXPECT_TRUE(GameFixture::textAt(s, font, "Best lap:", 4, 32, Red));
    int y = h + 34;
    if (record) {
      EXPECT_TRUE(GameFixture::textAt(s, font, "01:23'45", 108, 32, White));
      EXPECT_TRUE(GameFixture::textAt(s, font, "ACE", 108, h + 34, White));
      y = 2 * h + 36;
    } else {
      // Where the time would be, never an empty label.
      EXPECT_TRUE(GameFixture::textAt(s, font, "no record yet", 108, 32, White));
    }
    EXPECT_TRUE(GameFixture::textAt(s, font, "Best race:", 4, y, Red)) << record;
    if (total) {
      EXPECT_TRUE(GameFixture::textAt(s, font, "06:41'23", 108, y, White));
      EXPECT_TRUE(GameFixture::textAt(s, font, "PRO", 108, y + h + 2, White));
    } else {
      EXPECT_TRUE(GameFixture::textAt(s, font, "no record yet", 108, y, White)) << record;
    }
    EXPECT_TRUE(GameFixture::textAt(s, g.env()->getBigFont(), "Choose Track", 4, 2, White));
  }
}

TEST(GameScreens, FormatTime) {
  struct {
    int ms;
    const char* text;
  } rows[] = {{60000, "01:00'00"}, {59999, "00:59'99"}, {-1, "00:00'00"}, {0, "00:00'00"}, {754321, "12:34'32"}};
  for (const auto& row : rows) {
    char out[E::FormattedTimeSize];
    TimeFormat::format(out, row.ms);
    EXPECT_STREQ(out, row.text) << row.ms;
  }
}

TEST(GameScreens, DisplayedSpeed) {
  // The root of the squared speed by Newton's method, shown times 2048.
  EXPECT_EQ(GameEngine::displayedSpeed(0), 0);
  EXPECT_EQ(GameEngine::displayedSpeed(0x10000), 2048);  // speed 1.0 -> 1.0 -> 2048
  EXPECT_EQ(GameEngine::displayedSpeed(0x40000), 4096);  // 4.0 -> 2.0
  EXPECT_EQ(GameEngine::displayedSpeed(0x400), 256);     // 1/64 -> 1/8
}

class RaceDisplay : public ::testing::Test {
protected:
  GameFixture g;
  void SetUp() override {
    g.start();
    g.startRace();
    g.choose(E::KeyReturn);
    g.throughCountdown();
    ASSERT_EQ(g.engine()->getState(), E::RaceState);
  }
  Car* player() { return g.env()->getCars().getItem(0); }
};

TEST_F(RaceDisplay, EnergyBarIs51ColumnsWide) {
  for (int energy : {100, 50, 2, 0}) {
    Game::Surface* s = g.screen();
    s->clear(0x07e0);  // green
    HudPixels::frameEnergyBar(s, energy, 100, 4, 8);
    for (int x = 90; x < 160; x++) {
      bool frameColumn = x == 100 || x == 150;
      bool inFrame = x >= 100 && x <= 150;
      EXPECT_EQ(s->getPixel(x, 4), inFrame ? 0 : 0x07e0) << x;
      EXPECT_EQ(s->getPixel(x, 12), inFrame ? 0 : 0x07e0) << x;
      for (int y = 5; y < 12; y++) {
        Pixel want = 0x07e0;
        if (frameColumn) {
          want = 0;
        } else if (x > 100 && x <= 100 + energy / 2 - 1) {
          want = Pixel(((0x07e0 >> 1) & 0x7bef) + 0x8000);  // halved green, tinted red
        }
        ASSERT_EQ(s->getPixel(x, y), want) << "energy " << energy << " at " << x << ", " << y;
      }
    }
  }
}

TEST_F(RaceDisplay, OsdTexts) {
  g.frames(1);
  int h = fontHeight(g);
  int H = g.screen()->height;
  char text[32];
  snprintf(text, sizeof text, "lap %d of 5", player()->getLapCount() + 1);
  EXPECT_TRUE(GameFixture::textAt(g.screen(), g.env()->getFont(), text, 4, H - 2 * h, White));
  snprintf(text, sizeof text, "%3d km/h", GameEngine::displayedSpeed(player()->getSpeed()));
  EXPECT_TRUE(GameFixture::textAt(g.screen(), g.env()->getFont(), text, 4, H - h - 2, White));
}

TEST_F(RaceDisplay, TimersAreLabelled) {
  g.frames(1);
  BitmapFont* font = g.env()->getFont();
  const int h = fontHeight(g);
  const struct {
    int time;
    const char* label;
    int y;
  } timers[] = {{player()->getRaceTime(), "race", 4}, {player()->getLapTime(), "lap", h + 4}};
  for (const auto& t : timers) {
    char text[E::FormattedTimeSize];
    TimeFormat::format(text, t.time);
    EXPECT_TRUE(GameFixture::textAt(g.screen(), font, text, 4, t.y, White)) << t.label;
    EXPECT_TRUE(GameFixture::textAt(g.screen(), font, t.label, 4 + font->getTextWidth(text) + 4, t.y, Red));
  }
}

// Whatever is behind it, the bar looks the same: the energy left in red, the
// rest dark, the frame black.
TEST_F(RaceDisplay, EnergyBarIsSolid) {
  Game::Surface* s = g.screen();
  for (int energy : {100, 51, 1, 0}) {
    Pixel seen[2][7][49];
    const Pixel backgrounds[2] = {0x07e0, 0xffff};
    for (int b = 0; b < 2; b++) {
      s->clear(backgrounds[b]);
      HudPixels::fillEnergyBar(s, energy, 100, 4, 8);
      HudPixels::frameEnergyBar(s, energy, 100, 4, 8);
      for (int y = 5; y < 12; y++)
        for (int x = 101; x < 150; x++) seen[b][y - 5][x - 101] = s->getPixel(x, y);
      EXPECT_EQ(s->getPixel(100, 6), 0);
      EXPECT_EQ(s->getPixel(150, 6), 0);
      EXPECT_EQ(s->getPixel(151, 6), backgrounds[b]);
    }
    for (int y = 0; y < 7; y++)
      for (int x = 0; x < 49; x++) {
        ASSERT_EQ(seen[0][y][x], seen[1][y][x]) << "energy " << energy << " at " << x;
        const bool full = x < energy / 2 - 1;
        EXPECT_EQ(seen[0][y][x] == Red, full) << "energy " << energy << " at " << x;
      }
  }
}

// A bar that runs off either side of the screen shows there what the same
// bar shows on a wider screen.
TEST_F(RaceDisplay, EnergyBarClipsAtTheScreenEdges) {
  Game::PixelFormat f = g.screen()->format;
  const int W = g.screen()->width, margin = 64;
  for (int energy : {100, 37, 0}) {
    for (int x : {-60, -30, -1, W - 20, W - 1}) {
      Game::Surface clipped(&f, W, 16), wide(&f, W + 2 * margin, 16);
      clipped.clear(0x07e0);
      wide.clear(0x07e0);
      HudPixels::fillEnergyBar(&clipped, energy, x, 4, 8);
      HudPixels::frameEnergyBar(&clipped, energy, x, 4, 8);
      HudPixels::fillEnergyBar(&wide, energy, x + margin, 4, 8);
      HudPixels::frameEnergyBar(&wide, energy, x + margin, 4, 8);
      for (int y = 0; y < 16; y++)
        for (int col = 0; col < W; col++)
          ASSERT_EQ(clipped.getPixel(col, y), wide.getPixel(col + margin, y))
              << "energy " << energy << " at x " << x << ": " << col << ", " << y;
    }
  }
}

TEST(GameScreens, CountDownIsCentred) {
  GameFixture g;
  g.start();
  g.startRace();
  g.press(E::KeyReturn);
  g.frames(1);
  g.release(E::KeyReturn);
  const int W = g.screen()->width, H = g.screen()->height;
  BitmapFont* big = g.env()->getBigFont();
  const int hb = static_cast<int>(big->getHeight());
  int seen = 0;
  for (int frame = 0; frame < 200 && g.engine()->getState() == E::RaceCountDownState; frame++) {
    g.frames(1);
    const int c = g.engine()->getRace().countDown;
    const char* text = c > 192 ? "3" : c > 128 ? "2" : c > 64 ? "1" : "go!!";
    // The title font doubled: every pixel of it becomes a 2 x 2 block.
    Game::Surface single(&g.screen()->format, W, H);
    single.clear(0);
    const int w = big->getTextWidth(text);
    big->renderText(&single, text, 0, 0, White);
    int drawn = 0;
    for (int y = 0; y < 2 * hb; y++)
      for (int x = 0; x < 2 * w; x++) {
        const Pixel p = single.getPixel(x / 2, y / 2);
        if (!p) continue;
        drawn++;
        ASSERT_EQ(g.screen()->getPixel(W / 2 - w + x, H / 2 - hb + y), p) << text << " at " << x << ", " << y;
      }
    EXPECT_GT(drawn, 0) << text;
    if (text[0] != 'g') seen |= 1 << (text[0] - '0');
  }
  EXPECT_EQ(seen & 0xe, 0xe) << "3, 2 and 1 each shown";
}

TEST_F(RaceDisplay, RankSuffixes) {
  struct {
    int rank;
    const char* title;
  } rows[] = {{1, "Finished 1st!"}, {2, "Finished 2nd!"}, {3, "Finished 3rd!"}, {4, "Finished 4th!"}};
  for (const auto& row : rows) {
    // The results draw the result taken at the finish line.
    probe(g.engine()).race().result.raceTime = 100000;
    probe(g.engine()).race().result.bestLap = 20000;
    probe(g.engine()).race().result.rank = row.rank;
    probe(g.engine()).renderLapTimes(g.screen());
    EXPECT_TRUE(GameFixture::textAt(g.screen(), g.env()->getBigFont(), row.title, 4, 2, White)) << row.rank;
  }
}

TEST_F(RaceDisplay, NameEntryShowsOnlyPrintableLetters) {
  char name[8] = {'A', '~', ' ', 0, 'z', '}', '!', '.'};
  // Every letter of the entry's cycle ("." to "~") as itself; bytes outside
  // it (a space, the zero byte of a fresh name) as nothing, not as the
  // cycle's first letter ".".
  const char* shown[8] = {"A", "~", nullptr, nullptr, "z", "}", "!", "."};
  Game::Surface* s = g.screen();
  s->clear(0);
  NameEntry entry(name, 8);
  for (int i = 0; i < 4; i++) entry.moveCursor(1);
  entry.render(s, g.env()->getFont(), g.env()->getMenu(), Red);
  int h = fontHeight(g);
  int pitch = g.env()->getFont()->getTextWidth("M") + 1;
  int y = 2 * s->height / 3;
  int x0 = s->width / 2 - 8 * pitch / 2;
  EXPECT_TRUE(GameFixture::textAt(s, g.env()->getFont(), "New Record! Enter name:", 2, y, White));
  for (int i = 0; i < 8; i++) {
    if (shown[i]) {
      EXPECT_TRUE(GameFixture::textAt(s, g.env()->getFont(), shown[i], x0 + i * pitch, y + h + 2, i == 4 ? Red : White)) << i;
    } else {
      EXPECT_FALSE(GameFixture::textAt(s, g.env()->getFont(), ".", x0 + i * pitch, y + h + 2, White)) << i;
    }
  }
}

TEST_F(RaceDisplay, DamageShiftsRowsByTheTickSequence) {
  Game::Surface* s = g.screen();
  for (int y = 0; y < s->height; y++)
    for (int x = 0; x < s->width; x++) s->setPixel(x, y, Pixel(x + 1));
  HudPixels::shakeRows(s, 6);  // row 0: k = (6 & 7) - 4 = 2, two pixels left
  EXPECT_EQ(s->getPixel(0, 0), 3);
  EXPECT_EQ(s->getPixel(s->width - 3, 0), s->width);
  EXPECT_EQ(s->getPixel(s->width - 1, 0), s->width);  // the last k keep theirs
  // Each row's shift (left when positive) follows the shake sequence from 6.
  const int shifts[] = {2, -1, 0, 2, 2, -4, -2, -4};
  for (int row = 0; row < 8; row++) {
    EXPECT_EQ(s->getPixel(s->width / 2, row), Pixel(s->width / 2 + shifts[row] + 1)) << row;
  }
}

TEST_F(RaceDisplay, StaticHalvesAndAddsNoise) {
  Game::Surface* s = g.screen();
  s->clear(0xffff);
  HudPixels::addStatic(s, 0);
  // White halved per channel (0x7bef) plus each pixel's noise. The noise of
  // the first pixel is 0; from the 38th on the sequence's mix has its top
  // bit set, where only the halving that keeps that bit gives these values.
  struct Case {
    int index;
    Pixel pixel;
  } cases[] = {{0, 0x7bef}, {1, 0xc518}, {2, 0x9c73}, {3, 0xf7de}, {36, 0xdd7b}, {37, 0xd55a}, {38, 0x8610}, {39, 0x7def}};
  for (const Case& c : cases) EXPECT_EQ(s->pixels[c.index], c.pixel) << c.index;
}

TEST_F(RaceDisplay, WreckedCarShowsStaticAndTitle) {
  player()->energy = 0x8000;  // half a unit: wrecked
  g.frames(1);
  // Centred over the prompt in the middle, clear of the timers at the top.
  BitmapFont* big = g.env()->getBigFont();
  const int y = g.screen()->height / 2 - fontHeight(g) - 2 - int(big->getHeight()) - 3;
  EXPECT_TRUE(GameFixture::textAt(g.screen(), big, "Wrecked!", g.screen()->width / 2 - big->getTextWidth("Wrecked!") / 2,
                                  y, White));
}

TEST_F(RaceDisplay, MiniMapOfAnyWidthIsPlacedSafely) {
  Track* track = g.env()->getTrack();
  Game::Surface* original = track->map;
  for (int width : {0, 1, 300, 600}) {
    Game::Surface wide(&g.screen()->format, width, 40);
    wide.clear(0x001f);
    track->map = &wide;
    probe(g.engine()).renderOSD(g.screen());
  }
  track->map = original;
}

TEST(GameScreens, PreviewsNeverIndexPastTheirLists) {
  GameFixture g;
  g.start();
  g.chooseEntry(0);
  ASSERT_EQ(g.engine()->getState(), E::ChooseCarState);
  // A car directory appears after the list was made: the menu has one more
  // entry than the car list.
  g.data.addCar("zz-late");
  g.choose(E::KeyEscape);
  g.chooseEntry(0);
  ASSERT_EQ(g.env()->getMenu()->getItemCount(), g.engine()->getAllCars().getCount() + 1);
  for (int i = 0; i < 3; i++) {
    g.host.pressAndReleaseKey(E::KeyUp);  // wraps to the last entry first
    g.frames(2);
  }
  g.chooseEntry(0);
  ASSERT_EQ(g.engine()->getState(), E::ChooseTrackState);
  // The track list is made again whenever the menu opens (an add-on may
  // have come or changed): the late track is in it, and its preview drawn.
  g.data.addTrack("zz-late");
  g.choose(E::KeyEscape);
  g.chooseEntry(0);
  g.host.pressAndReleaseKey(E::KeyUp);
  g.frames(4);
  EXPECT_EQ(g.env()->getMenu()->getItemCount(), g.engine()->getAllTracks().getCount());
  EXPECT_EQ(g.env()->getMenu()->getSelectionIndex(), g.engine()->getAllTracks().getCount() - 1);
  EXPECT_TRUE(GameFixture::textAt(g.screen(), g.env()->getBigFont(), "Choose Track", 4, 2, White));
}

TEST(GameScreens, EmptyListsDrawOnlyTitleAndMenu) {
  GameTestData::Options options;
  options.cars.clear();
  options.tracks.clear();
  GameFixture g(options);
  g.start();
  g.chooseEntry(0);
  ASSERT_EQ(g.engine()->getState(), E::ChooseCarState);
  g.frames(2);
  EXPECT_TRUE(GameFixture::textAt(g.screen(), g.env()->getBigFont(), "Choose Car", 4, 2, White));
  g.chooseEntry(0);
  g.frames(2);
  EXPECT_TRUE(GameFixture::textAt(g.screen(), g.env()->getBigFont(), "Choose Track", 4, 2, White));
}

}  // namespace
