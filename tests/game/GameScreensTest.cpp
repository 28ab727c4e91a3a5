// Pixel checks of the screens the headless engine draws with the test fonts:
// where each text goes and in which colour, the settings percentages, the
// records beside the track map, the results' rank suffix, the energy bar, the
// name entry, and the race display's effects and guards.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "BitmapFont.h"
#include "Car.h"
#include "GameFixture.h"
#include "Menu.h"
#include "Track.h"

namespace {

typedef GameEngine E;
typedef Game::Surface::Pixel Pixel;

const Pixel White = 0xffff;
const Pixel Red = 0xf800;  // the emphasis colour of a 5:6:5 screen

int fontHeight(GameFixture& g) { return int(g.env()->font->getHeight()); }

struct Line {
  const char* text;
  bool detail;
};

void expectLines(GameFixture& g, const std::vector<Line>& lines) {
  int h = fontHeight(g);
  int y = 48;
  for (const Line& line : lines) {
    EXPECT_TRUE(GameFixture::textAt(g.screen(), g.env()->font, line.text, line.detail ? 16 : 8, y, line.detail ? Red : White));
    y += h + 2;
  }
}

TEST(GameScreens, HelpNamesTheKeysOfThisKeyboard) {
  GameFixture g;
  g.start();
  g.chooseEntry(2);
  ASSERT_EQ(g.engine()->getState(), E::HelpState);
  expectLines(g, {{"Steering", false},
                  {"Left and right arrow", true},
                  {"Acceleration", false},
                  {"A", true},
                  {"Brake", false},
                  {"Z", true},
                  {"Menu", false},
                  {"Escape", true},
                  {"Self-driving", false},
                  {"R", true}});
  EXPECT_TRUE(GameFixture::textAt(g.screen(), g.env()->bigFont, "Help", 4, 2, White));
}

TEST(GameScreens, CreditsNameTheTeam) {
  GameFixture g;
  g.start();
  g.chooseEntry(3);
  ASSERT_EQ(g.engine()->getState(), E::CreditsState);
  ASSERT_NE(probe(g.engine()).logo(), nullptr);
  EXPECT_EQ(probe(g.engine()).logo()->width, 256);
  expectLines(g, {{"Code, Graphics, Models", false},
                  {"The Skimmer team", true},
                  {"Tracks, Graphics", false},
                  {"The Skimmer team", true},
                  {"and its test drivers", true},
                  {"Music", false},
                  {"The Skimmer team", true}});
  EXPECT_TRUE(GameFixture::textAt(g.screen(), g.env()->bigFont, "Credits", 4, 2, White));
}

TEST(GameScreens, SettingsPercentages) {
  GameFixture g;
  g.start();
  g.env()->setMusicVolume(24);
  g.chooseEntry(1);
  ASSERT_EQ(g.engine()->getState(), E::SettingsMenuState);
  g.frames(1);
  EXPECT_STREQ(probe(g.engine()).menuItemSfxVolume().getText(), "Effects Volume: 25%");
  EXPECT_STREQ(probe(g.engine()).menuItemMusicVolume().getText(), "Music Volume: 37%");
  EXPECT_STREQ(probe(g.engine()).menuItemAiCount().getText(), "AI drivers: 3");
  EXPECT_STREQ(probe(g.engine()).menuItemDifficulty().getText(), "Difficulty: Normal");
  EXPECT_TRUE(GameFixture::textAt(g.screen(), g.env()->bigFont, "Settings", 4, 2, White));
  // The menu draws the entries centred; find the music line's row by its
  // width and the menu layout.
  Menu* menu = g.env()->getMenu();
  int h = fontHeight(g);
  int W = g.screen()->width, H = g.screen()->height;
  int total = 5 * (h + 2);  // the four settings and "Controls"
  int top = H / 2 - total / 2;
  const char* music = "Music Volume: 37%";
  int w = g.env()->font->getTextWidth(music);
  EXPECT_TRUE(GameFixture::textAt(g.screen(), g.env()->font, music, W / 2 - w / 2, top + h + 2 + menu->offsetY, White));
}

TEST(GameScreens, TrackRecordsPlacement) {
  for (bool record : {false, true}) {
    GameFixture g;
    g.start();
    if (record) probe(g.engine()).allTracks().getItem(0)->setBestLapTime(83450, "ACE");
    probe(g.engine()).allTracks().getItem(0)->setBestTotalTime(401230, "PRO");
    g.chooseEntry(0);
    g.chooseEntry(0);
    ASSERT_EQ(g.engine()->getState(), E::ChooseTrackState);
    int h = fontHeight(g);
    Game::Surface* s = g.screen();
    BitmapFont* font = g.env()->font;
    EXPECT_TRUE(GameFixture::textAt(s, font, "Best lap:", 4, 32, Red));
    int y = h + 34;
    if (record) {
      EXPECT_TRUE(GameFixture::textAt(s, font, "01:23'45", 108, 32, White));
      EXPECT_TRUE(GameFixture::textAt(s, font, "ACE", 108, h + 34, White));
      y = 2 * h + 36;
    }
    EXPECT_TRUE(GameFixture::textAt(s, font, "Best race:", 4, y, Red)) << record;
    EXPECT_TRUE(GameFixture::textAt(s, font, "06:41'23", 108, y, White));
    EXPECT_TRUE(GameFixture::textAt(s, font, "PRO", 108, y + h + 2, White));
    EXPECT_TRUE(GameFixture::textAt(s, g.env()->bigFont, "Choose Track", 4, 2, White));
  }
}

TEST(GameScreens, FormatTime) {
  struct {
    int ms;
    const char* text;
  } rows[] = {{60000, "01:00'00"}, {59999, "00:59'99"}, {-1, "00:00'00"}, {0, "00:00'00"}, {754321, "12:34'32"}};
  for (const auto& row : rows) {
    char out[E::FormattedTimeSize];
    GameEngineProbe::formatTime(out, row.ms);
    EXPECT_STREQ(out, row.text) << row.ms;
  }
}

TEST(GameScreens, DisplayedSpeed) {
  // The root of the squared speed by Newton's method, shown times 2048.
  EXPECT_EQ(GameEngineProbe::displayedSpeed(0), 0);
  EXPECT_EQ(GameEngineProbe::displayedSpeed(0x10000), 2048);  // speed 1.0 -> 1.0 -> 2048
  EXPECT_EQ(GameEngineProbe::displayedSpeed(0x40000), 4096);  // 4.0 -> 2.0
  EXPECT_EQ(GameEngineProbe::displayedSpeed(0x400), 256);     // 1/64 -> 1/8
}

class RaceDisplay : public ::testing::Test {
protected:
  GameFixture g;
  void SetUp() override {
    g.start();
    g.startRace();
    g.choose(E::KeyReturn);
    g.frames(140);
    ASSERT_EQ(g.engine()->getState(), E::RaceState);
  }
  Car* player() { return g.env()->carPool.getItem(0); }
};

TEST_F(RaceDisplay, EnergyBarIs51ColumnsWide) {
  for (int energy : {100, 50, 2, 0}) {
    Game::Surface* s = g.screen();
    s->clear(0x07e0);  // green
    probe(g.engine()).renderEnergyBar(s, energy, 100, 4, 8);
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
  EXPECT_TRUE(GameFixture::textAt(g.screen(), g.env()->font, text, 4, H - 2 * h, White));
  snprintf(text, sizeof text, "%3d km/h", GameEngineProbe::displayedSpeed(player()->getSpeed()));
  EXPECT_TRUE(GameFixture::textAt(g.screen(), g.env()->font, text, 4, H - h - 2, White));
}

TEST_F(RaceDisplay, RankSuffixes) {
  struct {
    int rank;
    const char* title;
  } rows[] = {{1, "Finished 1st!"}, {2, "Finished 2nd!"}, {3, "Finished 3rd!"}, {4, "Finished 4th!"}};
  for (const auto& row : rows) {
    // The results draw the result taken at the finish line.
    probe(g.engine()).raceResult().raceTime = 100000;
    probe(g.engine()).raceResult().bestLap = 20000;
    probe(g.engine()).raceResult().rank = row.rank;
    probe(g.engine()).renderLapTimes(g.screen());
    EXPECT_TRUE(GameFixture::textAt(g.screen(), g.env()->bigFont, row.title, 4, 2, White)) << row.rank;
  }
}

TEST_F(RaceDisplay, NameEntryShowsOnlyPrintableLetters) {
  char name[8] = {'A', '~', ' ', 0, 'z', '}', '!', '.'};
  // Every letter of the entry's cycle ("." to "~") as itself; bytes outside
  // it (a space, the zero byte of a fresh name) as ".".
  const char* shown[8] = {"A", "~", ".", ".", "z", "}", "!", "."};
  Game::Surface* s = g.screen();
  s->clear(0);
  probe(g.engine()).renderTextEntryDialog(s, name, 8, 4);
  int h = fontHeight(g);
  int pitch = g.env()->font->getTextWidth("M") + 1;
  int y = 2 * s->height / 3;
  int x0 = s->width / 2 - 8 * pitch / 2;
  EXPECT_TRUE(GameFixture::textAt(s, g.env()->font, "New Record! Enter name:", 2, y, White));
  for (int i = 0; i < 8; i++) {
    EXPECT_TRUE(GameFixture::textAt(s, g.env()->font, shown[i], x0 + i * pitch, y + h + 2, i == 4 ? Red : White)) << i;
  }
}

TEST_F(RaceDisplay, DamageShiftsRowsByTheTickSequence) {
  Game::Surface* s = g.screen();
  for (int y = 0; y < s->height; y++)
    for (int x = 0; x < s->width; x++) s->setPixel(x, y, Pixel(x + 1));
  g.host.setTicks(6);  // row 0: k = (6 & 7) - 4 = 2, two pixels left
  probe(g.engine()).renderDamage(s);
  EXPECT_EQ(s->getPixel(0, 0), 3);
  EXPECT_EQ(s->getPixel(s->width - 3, 0), s->width);
  EXPECT_EQ(s->getPixel(s->width - 1, 0), s->width);  // the last k keep theirs
  // Row 1 follows n = ((6 ^ 0xce2e6d) >> 5) + (6 ^ 0xce2e6d) + 13421.
  uint32_t n = 6u ^ 0xce2e6du;
  n = (n >> 5) + n + 13421u;
  int k = int(n & 7) - 4;
  EXPECT_EQ(s->getPixel(s->width / 2, 1), Pixel(s->width / 2 + k + 1));
}

TEST_F(RaceDisplay, StaticHalvesAndAddsNoise) {
  Game::Surface* s = g.screen();
  s->clear(0xffff);
  g.host.setTicks(0);
  probe(g.engine()).renderStatic(s);
  // n = 0 for the first pixel: no noise, the pixel halved per channel.
  EXPECT_EQ(s->pixels[0], 0x7bef);
  uint32_t n = 0x31b84d3u;
  n = uint32_t(int32_t(n) >> 1) + n + 13421u;
  Pixel noise = Pixel(((n & 15) << 11) + ((n & 31) << 5) + (n & 15));
  EXPECT_EQ(s->pixels[1], Pixel(0x7bef + noise));
}

TEST_F(RaceDisplay, WreckedCarShowsStaticAndTitle) {
  player()->energy = 0x8000;  // half a unit: wrecked
  g.frames(1);
  EXPECT_TRUE(GameFixture::textAt(g.screen(), g.env()->bigFont, "Wrecked!", 4, 2, White));
}

TEST_F(RaceDisplay, MiniMapOfAnyWidthIsPlacedSafely) {
  Track* track = g.env()->track;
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
  ASSERT_EQ(g.env()->getMenu()->getItemCount(), probe(g.engine()).allCars().getCount() + 1);
  for (int i = 0; i < 3; i++) {
    g.host.pressAndReleaseKey(E::KeyUp);  // wraps to the last entry first
    g.frames(2);
  }
  g.chooseEntry(0);
  ASSERT_EQ(g.engine()->getState(), E::ChooseTrackState);
  g.data.addTrack("zz-late");
  g.choose(E::KeyEscape);
  g.chooseEntry(0);
  g.host.pressAndReleaseKey(E::KeyUp);
  g.frames(4);
  EXPECT_EQ(g.env()->getMenu()->getSelectionIndex(), probe(g.engine()).allTracks().getCount());
  EXPECT_TRUE(GameFixture::textAt(g.screen(), g.env()->bigFont, "Choose Track", 4, 2, White));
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
  EXPECT_TRUE(GameFixture::textAt(g.screen(), g.env()->bigFont, "Choose Car", 4, 2, White));
  g.chooseEntry(0);
  g.frames(2);
  EXPECT_TRUE(GameFixture::textAt(g.screen(), g.env()->bigFont, "Choose Track", 4, 2, White));
}

}  // namespace
