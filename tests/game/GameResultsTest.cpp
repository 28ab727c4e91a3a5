// The results and the name entry as a player meets them: whole races driven
// to the finish on the headless framework at the host's audio pace, names
// typed on the keyboard, the finishing order on the screen against the
// race's own, a time trial's laps, and a wrecked car's prompt.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Car.h"
#include "GameFixture.h"
#include "TimeFormat.h"
#include "Track.h"

namespace {

typedef GameEngine E;

Car* player(GameFixture& g) { return g.env()->getCars().getItem(0); }

std::string playerName(GameFixture& g) {
  return std::string(g.env()->getPlayerName(), strnlen(g.env()->getPlayerName(), Environment::PlayerNameLength));
}

void clearName(GameFixture& g) { memset(g.env()->getPlayerName(), 0, Environment::PlayerNameLength); }

// From the main menu: a race with `computerCars` others, driven to the
// results by the car's own self-driving.
void raceToResults(GameFixture& g, int computerCars) {
  g.env()->setAiCount(computerCars);
  g.startRace(0, 0);
  ASSERT_TRUE(g.driveToFinish());
  ASSERT_EQ(g.engine()->getState(), E::RaceOutroState);
}

TEST(GameResults, ATypedNameIsEnteredAndSavedWithTheRecord) {
  GameFixture g;
  g.start();
  clearName(g);
  raceToResults(g, 0);
  ASSERT_TRUE(g.engine()->getRace().madeRecord);
  // The letters go in one after the other; A and R are letters here, not
  // the keys that confirm or start a run.
  g.host.typeText("Rax");
  g.frames(2);
  EXPECT_EQ(g.engine()->getState(), E::RaceOutroState);
  EXPECT_EQ(playerName(g).substr(0, 3), "Rax");
  EXPECT_EQ(g.engine()->getNameEntry().getCursor(), 3);
  // Backspace takes the last letter back; the arrows still work, and an
  // empty slot starts at a letter.
  g.host.pressAndReleaseKey(E::KeyBackspace);
  g.frames(1);
  EXPECT_EQ(playerName(g).substr(0, 3), "Ra ");
  EXPECT_EQ(g.engine()->getNameEntry().getCursor(), 2);
  g.host.pressAndReleaseKey(E::KeyUp);
  g.frames(1);
  EXPECT_EQ(g.env()->getPlayerName()[2], 'A');
  g.host.pressAndReleaseKey(E::KeyRight);
  g.host.typeText("y5");
  g.frames(1);
  EXPECT_EQ(playerName(g).substr(0, 5), "RaAy5");
  g.choose(E::KeyReturn);
  ASSERT_EQ(g.engine()->getState(), E::RaceMenuState);
  const std::vector<GameTestData::Record> saved = g.data.records("oval");
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[0].name.substr(0, 5), "RaAy5");
  EXPECT_EQ(saved[1].name.substr(0, 5), "RaAy5");
  // The name is kept in the settings for the next record.
  g.chooseEntry(3);  // "Main Menu"
  g.host.stop();
  GameFixture again(GameTestData::Options{});
  again.data.write("settings.tag", g.data.read("settings.tag"));
  again.start();
  EXPECT_EQ(playerName(again).substr(0, 5), "RaAy5");
}

// The name entry's slots: a letter where one is, nothing over an empty one.
TEST(GameResults, AnEmptySlotShowsNoLetter) {
  GameFixture g;
  g.start();
  clearName(g);
  g.env()->getPlayerName()[0] = 'K';
  Game::Surface* s = g.screen();
  s->clear(0);
  NameEntry entry(g.env()->getPlayerName(), Environment::PlayerNameLength);
  entry.moveCursor(1);
  entry.render(s, g.env()->getFont(), g.env()->getMenu(), g.engine()->getEmphasisColor(s));
  BitmapFont* font = g.env()->getFont();
  const int h = int(font->getHeight());
  const int pitch = font->getTextWidth("M") + 1;
  const int x0 = s->width / 2 - Environment::PlayerNameLength * pitch / 2;
  const int y = 2 * s->height / 3 + h + 2;
  EXPECT_TRUE(GameFixture::textAt(s, font, "K", x0, y, 0xffff));
  for (const char* mark : {".", "-", "_"}) {
    for (int slot = 1; slot < Environment::PlayerNameLength; slot++) {
      EXPECT_FALSE(GameFixture::textAt(s, font, mark, x0 + slot * pitch, y, 0xffff)) << "slot " << slot;
      EXPECT_FALSE(GameFixture::textAt(s, font, mark, x0 + slot * pitch, y, g.engine()->getEmphasisColor(s)))
          << "slot " << slot;
    }
  }
}

// The results list every car, winner first, in the order the race decided:
// the finished by the place they crossed the line in, then the rest.
TEST(GameResults, TheFinishingOrderIsTheRaceOwnWithEveryDriverNamed) {
  GameTestData::Options options;
  options.cars = {"arrow", "arrow"};  // one model for the whole field
  GameFixture g(options);
  g.start();
  raceToResults(g, 3);
  // The others race on behind the results until they have all finished.
  for (int i = 0; i < 600 * 1000 / 16; i++) {
    bool all = true;
    for (int c = 0; c < g.env()->getCars().getCount(); c++) all = all && g.env()->getCars().getItem(c)->hasFinished();
    if (all) break;
    g.frames(1);
  }
  g.frames(1);
  const std::vector<int> order = g.engine()->finishingOrder();
  ASSERT_EQ(order.size(), 4u);
  for (size_t row = 0; row < order.size(); row++) {
    Car* car = g.env()->getCars().getItem(order[row]);
    ASSERT_TRUE(car->hasFinished()) << "seat " << order[row];
    EXPECT_EQ(car->getRank(), int(row) + 1) << "seat " << order[row];
    if (row > 0) {
      EXPECT_GE(car->getRaceTime(), g.env()->getCars().getItem(order[row - 1])->getRaceTime());
    }
  }
  EXPECT_EQ(order[size_t(g.engine()->getRace().result.rank - 1)], 0) << "the player's line is not at their place";

  if (const char* dir = getenv("SKIMMER_SHOTS")) g.writeFrame(std::string(dir) + "/results.png");
  // On the screen: each line's driver at its place, the player's in red;
  // every driver's name differs though they all drive the same car.
  BitmapFont* font = g.env()->getFont();
  const int top = int(g.env()->getBigFont()->getHeight()) + 6;
  const int pitch = int(font->getHeight()) + 1;
  const Game::Surface::Pixel red = g.engine()->getEmphasisColor(g.screen());
  std::vector<std::string> names;
  for (size_t row = 0; row < order.size(); row++) {
    const std::string name = g.engine()->seatName(order[row]);
    names.push_back(name);
    EXPECT_TRUE(GameFixture::textAt(g.screen(), font, name.c_str(), 20, top + int(row) * pitch,
                                    order[row] == 0 ? red : 0xffff))
        << "row " << row << ": " << name;
  }
  for (size_t a = 0; a < names.size(); a++) {
    for (size_t b = a + 1; b < names.size(); b++) {
      EXPECT_NE(names[a], names[b]);
    }
  }
}

// The same seat always has the same driver and the same shade: a restart
// and a replay give every car the name and the colours it had.
TEST(GameResults, SeatsKeepTheirDriversAndShadesAcrossARestart) {
  GameTestData::Options options;
  options.cars = {"arrow", "arrow"};
  GameFixture g(options);
  g.start();
  g.env()->setAiCount(2);
  g.startRace(0, 0);
  auto shades = [&g] {
    std::vector<Game::Surface::Pixel> out;
    for (int i = 0; i < g.env()->getCars().getCount(); i++) {
      Game::Surface* t = g.env()->getCars().getItem(i)->texture;
      out.push_back(t ? t->pixels[t->width * t->height / 2] : 0);
    }
    return out;
  };
  const std::vector<Game::Surface::Pixel> before = shades();
  ASSERT_EQ(before.size(), 3u);
  EXPECT_NE(before[0], before[1]);
  EXPECT_NE(before[1], before[2]);
  g.choose(E::KeyReturn);
  g.frames(300);
  g.host.pressAndReleaseKey(E::KeyEscape);
  g.frames(20);
  g.chooseEntry(1);  // "Restart"
  ASSERT_EQ(g.engine()->getState(), E::RaceCountDownState);
  EXPECT_EQ(shades(), before);
}

TEST(GameResults, ATimeTrialShowsItsLapsAndNoPlace) {
  GameFixture g;
  g.start();
  g.startTimeTrial();
  g.choose(E::KeyReturn);  // the countdown
  g.frames(200);
  ASSERT_EQ(g.engine()->getState(), E::RaceState);
  // Alone on the track the display shows no race position (drawn on black
  // to tell it from the white of the sky).
  BitmapFont* font = g.env()->getFont();
  const int W = g.screen()->width;
  g.screen()->clear(0);
  probe(g.engine()).renderOSD(g.screen());
  EXPECT_TRUE(GameFixture::textAt(g.screen(), font, "lap 1 of 5", 4, g.screen()->height - 2 * int(font->getHeight()),
                                  0xffff));
  EXPECT_FALSE(GameFixture::textAt(g.screen(), font, "1/1", W - 4 - font->getTextWidth("1/1"), 16, 0xffff));
  g.host.pressAndReleaseKey(E::KeyR);
  for (int i = 0; i < 600 * 1000 / 16 && g.engine()->getState() != E::RaceOutroState; i++) g.frames(1);
  ASSERT_EQ(g.engine()->getState(), E::RaceOutroState);
  g.frames(1);
  const std::vector<int>& laps = g.engine()->getTimeTrial().laps();
  ASSERT_EQ(int(laps.size()), player(g)->lapsToFinish);
  int total = 0;
  for (int lap : laps) total += lap;
  EXPECT_NEAR(total, player(g)->getRaceTime(), 10 * int(laps.size()));
  if (const char* dir = getenv("SKIMMER_SHOTS")) g.writeFrame(std::string(dir) + "/time-trial-results.png");
  EXPECT_TRUE(GameFixture::textAt(g.screen(), g.env()->getBigFont(), "Time Trial", 4, 2, 0xffff));
  EXPECT_FALSE(GameFixture::textAt(g.screen(), g.env()->getBigFont(), "Finished 1st!", 4, 2, 0xffff));
  const int top = int(g.env()->getBigFont()->getHeight()) + 6;
  const int pitch = int(font->getHeight()) + 1;
  for (size_t i = 0; i < laps.size(); i++) {
    char time[GameEngine::FormattedTimeSize];
    TimeFormat::format(time, laps[i]);
    const int y = top + int(i) * pitch;
    const Game::Surface::Pixel colour = laps[i] == player(g)->getBestLapTime()
                                            ? g.engine()->getEmphasisColor(g.screen())
                                            : Game::Surface::Pixel(0xffff);
    EXPECT_TRUE(GameFixture::textAt(g.screen(), font, time, 108, y, colour)) << "lap " << i + 1;
  }
}

// A wrecked car: the speed shows 0, the screen says what to press, and
// Return starts the race again on a fresh field.
TEST(GameResults, AWreckedCarSaysWhatToPressAndReturnRacesAgain) {
  GameFixture g;
  g.start();
  g.env()->setAiCount(1);
  g.startRace(0, 0);
  g.choose(E::KeyReturn);
  g.press(E::KeyA);
  g.frames(300);
  ASSERT_EQ(g.engine()->getState(), E::RaceState);
  BitmapFont* font = g.env()->getFont();
  const int h = int(font->getHeight());
  const int W = g.screen()->width, H = g.screen()->height;
  const Game::Surface::Pixel red = g.engine()->getEmphasisColor(g.screen());
  // Low on energy the display warns (it blinks: one of a few frames shows it).
  player(g)->energy = 20 << 16;
  bool warned = false;
  const char* low = "Energy low!";
  for (int i = 0; i < 40 && !warned; i++) {
    g.frames(1);
    warned = GameFixture::textAt(g.screen(), font, low, W / 2 - font->getTextWidth(low) / 2, 2 * h + 10, red);
  }
  EXPECT_TRUE(warned);
  player(g)->energy = 0;
  g.frames(5);
  BitmapFont* big = g.env()->getBigFont();
  EXPECT_TRUE(GameFixture::textAt(g.screen(), big, "Wrecked!", W / 2 - big->getTextWidth("Wrecked!") / 2,
                                  H / 2 - h - 2 - int(big->getHeight()) - 3, 0xffff));
  const char* prompt = "Return or A: race again";
  EXPECT_TRUE(GameFixture::textAt(g.screen(), font, prompt, W / 2 - font->getTextWidth(prompt) / 2, H / 2 - h - 2,
                                  0xffff));
  EXPECT_TRUE(GameFixture::textAt(g.screen(), font, "  0 km/h", 4, H - h - 2, 0xffff));
  // A, held all along, is thrust: only a new press goes on.
  g.release(E::KeyA);
  g.frames(1);
  EXPECT_EQ(g.engine()->getState(), E::RaceState);
  g.host.pressAndReleaseKey(E::KeyReturn);
  g.frames(1);
  EXPECT_EQ(g.engine()->getState(), E::RaceCountDownState);
  EXPECT_EQ(player(g)->getEnergy(), Car::fullEnergy);
  EXPECT_EQ(player(g)->getLapCount(), 0);
  EXPECT_EQ(g.env()->getCars().getCount(), 2);
}

}  // namespace
