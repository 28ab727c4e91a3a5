// The race side of the game: the field of cars, the player's keys, the name
// entry's letters and cursor, and the records written when results are
// confirmed.
#include <gtest/gtest.h>

#include <cstring>

#include "Car.h"
#include "GameFixture.h"
#include "Menu.h"
#include "Track.h"

namespace {

typedef GameEngine E;

// The player's car crosses the line with these times; the results show.
void finish(GameFixture& g, int lap, int race) {
  Car* car = g.env()->getCars().getItem(0);
  car->bestLapTime = lap;
  car->raceTime = race;
  g.frames(2);
  ASSERT_EQ(g.engine()->getState(), E::RaceOutroState);
}

// The results screen with the given player times, a record made or not.
void toResults(GameFixture& g, int lap, int race) {
  g.toRace();
  finish(g, lap, race);
}

Car* player(GameFixture& g) { return g.env()->getCars().getItem(0); }

TEST(GameRace, FieldSizeFollowsDriverCount) {
  for (int drivers : {0, 3, 7}) {
    GameFixture g;
    g.start();
    g.env()->setAiCount(drivers);
    g.startRace();
    EXPECT_EQ(g.env()->getCars().getCount(), drivers + 1) << drivers;
  }
}

TEST(GameRace, NoCarDirectoryMeansNoComputerCars) {
  GameTestData::Options options;
  options.cars.clear();
  GameFixture g(options);
  g.start();
  ASSERT_EQ(g.engine()->getAllCars().getCount(), 0);
  // The car menu is empty: Return there chooses an empty name.
  g.chooseEntry(0);
  g.chooseEntry(0);
  EXPECT_EQ(g.engine()->getState(), E::ChooseTrackState);
  EXPECT_STREQ(g.engine()->getChoices().car, "");
  g.chooseEntry(0);
  g.frames(3);
  ASSERT_EQ(g.engine()->getState(), E::RaceIntroState);
  EXPECT_EQ(g.env()->getCars().getCount(), 1);
}

TEST(GameRace, ComputerCarsArePickedFromTheSeedSequence) {
  GameTestData::Options options;
  options.cars = {"a", "b", "c", "d"};  // four different profiles
  GameFixture g(options);
  g.start(4000);
  g.toRaceLoading();
  // The seed is the tick count when the race loaded; the field's draw from
  // it, one seed step a car, gives the fourth car, the first, the third.
  unsigned int loadedAt = 0;
  for (int i = 0; i < 3 && g.engine()->getState() != E::RaceIntroState; i++) {
    g.frames(1);
    loadedAt = g.host.getTickCount();
  }
  ASSERT_EQ(g.engine()->getState(), E::RaceIntroState);
  ASSERT_EQ(loadedAt, 4640u);
  ASSERT_EQ(g.env()->getCars().getCount(), 4);
  const int picks[] = {3, 0, 2};
  for (int i = 1; i < 4; i++) {
    Car* car = g.env()->getCars().getItem(i);
    Car* expected = g.engine()->getAllCars().getItem(picks[i - 1]);
    EXPECT_EQ(car->accProfile[0].threshold, expected->accProfile[0].threshold) << i;
  }
}

TEST(GameRace, ArrowKeysSteerAndReleaseKeepsTheHeldDirection) {
  GameFixture g;
  g.start();
  g.toRace();
  Car* car = player(g);
  struct Step {
    bool pressed;
    int key;
    int steering;
  } steps[] = {
      {true, E::KeyRight, 1}, {true, E::KeyLeft, -1}, {false, E::KeyRight, -1}, {false, E::KeyLeft, 0},
      {true, E::KeyLeft, -1}, {true, E::KeyRight, 1}, {false, E::KeyLeft, 1},   {false, E::KeyRight, 0},
  };
  for (const Step& s : steps) {
    Game::Event e(s.pressed ? Game::Event::KeyPressEvent : Game::Event::KeyReleaseEvent);
    e.key.code = s.key;
    g.engine()->handleEvent(&e);  // as the host hands it over
    EXPECT_EQ(car->getSteering(), s.steering);
  }
}

TEST(GameRace, ThrustAndBrakeKeys) {
  GameFixture g;
  g.start();
  g.toRace();
  Car* car = player(g);
  g.press(E::KeyA);
  g.frames(1);
  EXPECT_TRUE(car->thrust);
  EXPECT_FALSE(car->brake);
  g.press(E::KeyZ);
  g.frames(1);
  EXPECT_FALSE(car->thrust);
  EXPECT_TRUE(car->brake);
  g.release(E::KeyZ);
  g.release(E::KeyA);
  g.frames(1);
  EXPECT_FALSE(car->thrust);
  EXPECT_FALSE(car->brake);
}

// R hands the player's car to the computer and back, from the car's own
// state: after a restart, a new race or the countdown the first R always
// hands it over.
TEST(GameRace, RTogglesSelfDrivingFromTheCarsOwnState) {
  GameFixture g;
  g.start();
  g.toRace();
  auto pressR = [&] {
    g.host.pressAndReleaseKey(E::KeyR);
    g.frames(1);
  };
  pressR();
  EXPECT_TRUE(player(g)->aiEnabled);
  pressR();
  EXPECT_FALSE(player(g)->aiEnabled);
  pressR();
  ASSERT_TRUE(player(g)->aiEnabled);

  // "Restart Race" puts the car back in the player's hands; one R gives it
  // to the computer.
  g.choose(E::KeyEscape);
  g.chooseEntry(1);
  ASSERT_EQ(g.engine()->getState(), E::RaceCountDownState);
  g.throughCountdown();
  EXPECT_FALSE(player(g)->aiEnabled);
  pressR();
  EXPECT_TRUE(player(g)->aiEnabled);

  // A new race: the same.
  g.choose(E::KeyEscape);
  g.chooseEntry(3);  // "Main Menu"
  g.startRace();
  g.choose(E::KeyReturn);
  g.throughCountdown();
  ASSERT_EQ(g.engine()->getState(), E::RaceState);
  EXPECT_FALSE(player(g)->aiEnabled);
  pressR();
  EXPECT_TRUE(player(g)->aiEnabled);

  // Pressed during the countdown, R takes effect at the start: the car
  // stands on the grid until then and drives itself from the start.
  g.choose(E::KeyEscape);
  g.chooseEntry(1);
  ASSERT_EQ(g.engine()->getState(), E::RaceCountDownState);
  const Vector grid = player(g)->getOrigin();
  pressR();
  EXPECT_EQ(player(g)->getOrigin().x, grid.x);
  EXPECT_EQ(player(g)->getOrigin().z, grid.z);
  g.frames(300);
  ASSERT_EQ(g.engine()->getState(), E::RaceState);
  EXPECT_TRUE(player(g)->aiEnabled);
  EXPECT_TRUE(player(g)->getOrigin().x != grid.x || player(g)->getOrigin().z != grid.z) << "it drove off";
}

TEST(GameRace, KeysBeforeTheRaceHasLoadedAreIgnored) {
  GameFixture g;
  g.start();
  g.startRace();
  probe(g.engine()).race().loaded = false;
  Game::Event e(Game::Event::KeyPressEvent);
  e.key.code = E::KeyA;
  probe(g.engine()).handleRaceEvent(&e);
  EXPECT_FALSE(player(g)->thrust);
}

TEST(GameRace, PauseDoesNotCountInRaceTime) {
  GameFixture g;
  g.start();
  g.toRace();
  int before = player(g)->getRaceTime();
  g.choose(E::KeyEscape);
  g.host.advanceTicks(5000);
  g.frames(1);
  g.chooseEntry(0);
  ASSERT_EQ(g.engine()->getState(), E::RaceState);
  // Only the frames outside the pause count: the choose() frames and one.
  int after = player(g)->getRaceTime();
  EXPECT_LT(after - before, 1000);
  EXPECT_EQ(g.engine()->getRace().suspendTime, 0);
}

// The player looks away (another window, a hidden page): a race or its
// countdown waits in the race menu, and ten seconds unseen do not count;
// elsewhere the focus changes nothing.
TEST(GameRace, LosingTheFocusPausesOnlyARace) {
  struct Row {
    const char* name;
    int countdownFrames;  // -1: stay in the main menu; 0: in the countdown
    E::State expected;
    E::State resumed;  // after Continue (a countdown goes on as the race)
  };
  const Row rows[] = {{"MainMenu", -1, E::MainMenuState, E::MainMenuState},
                      {"Countdown", 0, E::RaceMenuState, E::RaceState},
                      {"Race", 140, E::RaceMenuState, E::RaceState}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    GameFixture g;
    g.start();
    if (row.countdownFrames >= 0) {
      g.startRace();
      g.choose(E::KeyReturn);
      g.frames(row.countdownFrames);
    }
    const int raceTime = row.countdownFrames >= 0 ? player(g)->getRaceTime() : 0;
    Game::Event lost(Game::Event::FocusLostEvent);
    g.engine()->handleEvent(&lost);
    EXPECT_EQ(g.engine()->getState(), row.expected);
    if (row.countdownFrames < 0) continue;
    g.host.advanceTicks(10000);  // hidden: no frame drawn
    g.frames(1);
    g.chooseEntry(0);  // Continue
    EXPECT_EQ(g.engine()->getState(), row.resumed);
    EXPECT_LT(player(g)->getRaceTime() - raceTime, 1000);
  }
}

TEST(GameRace, NameEntryCursorWraps) {
  GameFixture g;
  g.start();
  toResults(g, 20000, 100000);
  E* e = g.engine();
  g.host.pressAndReleaseKey(E::KeyLeft);
  g.frames(1);
  EXPECT_EQ(e->getNameEntry().getCursor(), 7);
  g.host.pressAndReleaseKey(E::KeyRight);
  g.frames(1);
  EXPECT_EQ(e->getNameEntry().getCursor(), 0);
}

// Name entry as a player types: each press changes the letter by exactly one
// at once, however short; a key held on repeats every 17 steps (two steps a
// frame here). Then Return.
struct TypingRow {
  const char* name;
  int key;           // 0: no key, Return at once
  int heldFrames;    // frames between press and release; 0: both in one frame
  char expected;     // the first letter afterwards, from 'A'
};

class NameEntryTyping : public ::testing::TestWithParam<TypingRow> {};

TEST_P(NameEntryTyping, ChangesTheLetterAsPressed) {
  const TypingRow& row = GetParam();
  GameFixture g;
  g.start();
  memcpy(g.env()->getPlayerName(), "ACE\0\0\0\0\0", 8);
  toResults(g, 20000, 100000);
  ASSERT_TRUE(g.engine()->getRace().madeRecord);
  if (row.key) {
    g.press(row.key);
    if (row.heldFrames > 0) g.frames(row.heldFrames);
    g.release(row.key);
    g.frames(40);
  }
  EXPECT_EQ(g.env()->getPlayerName()[0], row.expected);
  EXPECT_EQ(std::string(g.env()->getPlayerName() + 1, 2), "CE");
  g.choose(E::KeyReturn);
  std::vector<GameTestData::Record> records = g.data.records("oval");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].name, std::string(1, row.expected) + "CE");
}

INSTANTIATE_TEST_SUITE_P(
    Presses, NameEntryTyping,
    ::testing::Values(TypingRow{"ReturnAtOnce", 0, 0, 'A'}, TypingRow{"Tap", E::KeyUp, 0, 'B'},
                      TypingRow{"ShortPress", E::KeyUp, 2, 'B'}, TypingRow{"PressOf200ms", E::KeyUp, 12, 'C'},
                      TypingRow{"HeldASecond", E::KeyUp, 64, 'I'}, TypingRow{"DownTap", E::KeyDown, 0, '@'},
                      TypingRow{"DownShortPress", E::KeyDown, 3, '@'}),
    [](const ::testing::TestParamInfo<TypingRow>& info) { return std::string(info.param.name); });

TEST(GameRace, ConfirmWritesRecordsWithTheFullEightLetterName) {
  GameFixture g;
  g.start();
  toResults(g, 20000, 100000);
  memcpy(g.env()->getPlayerName(), "RACER123", 8);  // no terminator in the field
  g.choose(E::KeyReturn);
  ASSERT_EQ(g.engine()->getState(), E::RaceMenuState);
  std::vector<GameTestData::Record> records = g.data.records("oval");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].id, 0);
  EXPECT_EQ(records[0].time, 20000);
  EXPECT_EQ(records[0].name, "RACER123");
  EXPECT_EQ(records[1].id, 1);
  EXPECT_EQ(records[1].time, 100000);
  EXPECT_EQ(records[1].name, "RACER123");
  // The track choice's copy shows the new records too.
  char name[64];
  EXPECT_EQ(g.engine()->getAllTracks().getItem(0)->getBestLapTime(name, 64), 20000);
  EXPECT_STREQ(name, "RACER123");
}

TEST(GameRace, ARecordFallsOnlyToAFasterTime) {
  GameFixture g;
  g.start();
  g.toRace();
  // The records the track holds as the player finishes (it was loaded with
  // no record file). The lap is slower than the record: only the total falls.
  g.env()->getTrack()->setBestLapTime(19000, "OLD");
  g.env()->getTrack()->setBestTotalTime(150000, "OLD");
  finish(g, 20000, 100000);
  EXPECT_FALSE(g.engine()->getRace().result.lapRecord);
  EXPECT_TRUE(g.engine()->getRace().result.totalRecord);
  memcpy(g.env()->getPlayerName(), "NEW\0    ", 8);
  g.choose(E::KeyA);
  char name[64];
  EXPECT_EQ(g.env()->getTrack()->getBestLapTime(name, 64), 19000);
  EXPECT_STREQ(name, "OLD");
  EXPECT_EQ(g.env()->getTrack()->getBestTotalTime(name, 64), 100000);
  EXPECT_STREQ(name, "NEW");
}

TEST(GameRace, ConfirmWithoutARecordStillRewritesTheFile) {
  GameFixture g;
  g.start();
  g.startRace();
  g.env()->getTrack()->setBestLapTime(1000, "FAST");
  g.env()->getTrack()->setBestTotalTime(5000, "FAST");
  g.choose(E::KeyReturn);
  g.throughCountdown();
  player(g)->bestLapTime = 20000;
  player(g)->raceTime = 100000;
  g.frames(2);
  ASSERT_EQ(g.engine()->getState(), E::RaceOutroState);
  EXPECT_FALSE(g.engine()->getRace().madeRecord);
  ASSERT_FALSE(g.data.exists(GameTestData::OvalRecords));
  g.choose(E::KeyEscape);
  EXPECT_EQ(g.engine()->getState(), E::RaceMenuState);
  EXPECT_TRUE(g.data.exists(GameTestData::OvalRecords));
}

TEST(GameRace, ClosingTheGameInAnyRaceStateFreesEverything) {
  // The sanitizer build checks that nothing is used after it is freed and
  // nothing leaks when the host deletes the engine mid-race.
  for (int stage = 0; stage < 4; stage++) {
    GameFixture g;
    g.start();
    g.startRace();
    if (stage >= 1) g.choose(E::KeyReturn);
    if (stage >= 2) g.throughCountdown();
    if (stage >= 3) g.choose(E::KeyEscape);
    g.host.stop();
    EXPECT_EQ(g.host.engine, nullptr);
  }
}

TEST(GameRace, NameSurvivesARestartThroughTheSettingsFile) {
  GameFixture g;
  g.start();
  memcpy(g.env()->getPlayerName(), "ZOOM    ", 8);
  g.env()->setAiCount(5);
  g.host.stop();
  std::vector<unsigned char> settings = g.data.read("settings.tag");
  ASSERT_EQ(settings.size(), 40u);
  EXPECT_EQ(std::string(settings.begin() + 8, settings.begin() + 16), "ZOOM    ");
  g.start();
  EXPECT_EQ(std::string(g.env()->getPlayerName(), 8), "ZOOM    ");
  EXPECT_EQ(g.env()->getAiCount(), 5);
}

}  // namespace
