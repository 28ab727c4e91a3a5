// The race side of the game: the field of cars, the player's keys, the name
// entry's letters and cursor, and the records written when results are
// confirmed.
#include <gtest/gtest.h>

#include <cstring>

#include "Car.h"
#include "GameFixture.h"
#include "Menu.h"
#include "TagFile.h"
#include "Track.h"

namespace {

typedef GameEngine E;

void toRace(GameFixture& g) {
  g.startRace();
  g.choose(E::KeyReturn);
  g.frames(140);
  ASSERT_EQ(g.engine()->state, E::RaceState);
}

// The results screen with the given player times, a record made or not.
void toResults(GameFixture& g, int lap, int race) {
  toRace(g);
  Car* car = g.env()->carPool.getItem(0);
  car->bestLapTime = lap;
  car->raceTime = race;
  g.frames(2);
  ASSERT_EQ(g.engine()->state, E::RaceOutroState);
}

Car* player(GameFixture& g) { return g.env()->carPool.getItem(0); }

TEST(GameRace, FieldSizeFollowsDriverCount) {
  for (int drivers : {0, 3, 7}) {
    GameFixture g;
    g.start();
    g.env()->setAiCount(drivers);
    g.startRace();
    EXPECT_EQ(g.env()->carPool.getCount(), drivers + 1) << drivers;
  }
}

TEST(GameRace, NoCarDirectoryMeansNoComputerCars) {
  GameTestData::Options options;
  options.cars.clear();
  GameFixture g(options);
  g.start();
  ASSERT_EQ(g.engine()->allCars.getCount(), 0);
  // The car menu is empty: Return there chooses an empty name.
  g.chooseEntry(0);
  g.chooseEntry(0);
  EXPECT_EQ(g.engine()->state, E::ChooseTrackState);
  EXPECT_STREQ(g.engine()->selectedCar, "");
  g.chooseEntry(0);
  g.frames(3);
  ASSERT_EQ(g.engine()->state, E::RaceIntroState);
  EXPECT_EQ(g.env()->carPool.getCount(), 1);
}

TEST(GameRace, ComputerCarsArePickedFromTheSeedSequence) {
  GameTestData::Options options;
  options.cars = {"a", "b", "c", "d", "e"};
  GameFixture g(options);
  g.start(4000);
  g.startRace();
  ASSERT_EQ(g.env()->carPool.getCount(), 4);
  // The seed is the tick count when the race loaded; each pick is the seed
  // modulo the number of cars, then the seed moves on.
  unsigned int seed = static_cast<unsigned int>(g.engine()->stateChangeTime);
  for (int i = 1; i < 4; i++) {
    Car* car = g.env()->carPool.getItem(i);
    Car* expected = g.engine()->allCars.getItem(int(seed % 5));
    EXPECT_EQ(car->accProfile[0].threshold, expected->accProfile[0].threshold) << i;
    unsigned int x = seed ^ 0x31b84d3u;
    seed = (x >> 1) + x + 13421u;
  }
}

TEST(GameRace, ArrowKeysSteerAndReleaseKeepsTheHeldDirection) {
  GameFixture g;
  g.start();
  toRace(g);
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
    g.engine()->handleRaceEvent(&e);
    EXPECT_EQ(car->getSteering(), s.steering);
  }
}

TEST(GameRace, ThrustAndBrakeKeys) {
  GameFixture g;
  g.start();
  toRace(g);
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

TEST(GameRace, RTogglesSelfDrivingAndTheFlagOutlivesTheRace) {
  GameFixture g;
  g.start();
  toRace(g);
  g.host.pressAndReleaseKey(E::KeyR);
  g.frames(1);
  EXPECT_TRUE(g.engine()->rotateCamera);
  EXPECT_TRUE(player(g)->aiEnabled);
  // A restart puts the player's car back under the player's control, while
  // the flag stays: the first R of the next race clears it.
  g.choose(E::KeyEscape);
  g.chooseEntry(1);
  g.frames(140);
  EXPECT_FALSE(player(g)->aiEnabled);
  EXPECT_TRUE(g.engine()->rotateCamera);
  g.host.pressAndReleaseKey(E::KeyR);
  g.frames(1);
  EXPECT_FALSE(player(g)->aiEnabled);
  g.host.pressAndReleaseKey(E::KeyR);
  g.frames(1);
  EXPECT_TRUE(player(g)->aiEnabled);
}

TEST(GameRace, KeysBeforeTheRaceHasLoadedAreIgnored) {
  GameFixture g;
  g.start();
  g.startRace();
  g.engine()->raceLoaded = false;
  Game::Event e(Game::Event::KeyPressEvent);
  e.key.code = E::KeyA;
  g.engine()->handleRaceEvent(&e);
  EXPECT_FALSE(player(g)->thrust);
}

TEST(GameRace, PauseDoesNotCountInRaceTime) {
  GameFixture g;
  g.start();
  toRace(g);
  int before = player(g)->getRaceTime();
  g.choose(E::KeyEscape);
  g.host.advanceTicks(5000);
  g.frames(1);
  g.chooseEntry(0);
  ASSERT_EQ(g.engine()->state, E::RaceState);
  // Only the frames outside the pause count: the choose() frames and one.
  int after = player(g)->getRaceTime();
  EXPECT_LT(after - before, 1000);
  EXPECT_EQ(g.engine()->raceSuspendTime, 0);
}

TEST(GameRace, NameEntryCursorWraps) {
  GameFixture g;
  g.start();
  toResults(g, 20000, 100000);
  E* e = g.engine();
  g.host.pressAndReleaseKey(E::KeyLeft);
  g.frames(1);
  EXPECT_EQ(e->playerNameIndex, 7);
  g.host.pressAndReleaseKey(E::KeyRight);
  g.frames(1);
  EXPECT_EQ(e->playerNameIndex, 0);
}

// One letter change of the name entry from `from` with up or down held.
struct LetterRow {
  int from;
  bool up, down;
  int to;
};

class NameEntryLetters : public ::testing::TestWithParam<LetterRow> {};

TEST_P(NameEntryLetters, OneChange) {
  const LetterRow& row = GetParam();
  GameFixture g;
  g.start();
  toResults(g, 20000, 100000);
  E* e = g.engine();
  ASSERT_TRUE(e->madeRecord);
  g.env()->playerName[0] = static_cast<char>(row.from);
  e->playerNameCounter = 0;
  e->buttonUp = row.up;
  e->buttonDown = row.down;
  for (int i = 0; i < 16; i++) e->stepNameEntry();
  EXPECT_EQ(static_cast<unsigned char>(g.env()->playerName[0]), static_cast<unsigned char>(row.from));
  e->stepNameEntry();  // the 17th step changes the letter
  EXPECT_EQ(static_cast<unsigned char>(g.env()->playerName[0]), static_cast<unsigned char>(row.to));
}

INSTANTIATE_TEST_SUITE_P(
    Table, NameEntryLetters,
    ::testing::Values(LetterRow{'A', true, false, 'B'}, LetterRow{'A', false, true, '@'},
                      LetterRow{'~', true, false, '.'}, LetterRow{'.', false, true, '~'},
                      LetterRow{'/', false, true, '.'}, LetterRow{'A', true, true, 'A'},
                      LetterRow{'~', true, true, '~'},
                      // Bytes outside the cycle (a fresh name's zero byte and
                      // spaces, anything from a hand-edited settings file)
                      // enter it at '.' going up and at '~' going down.
                      LetterRow{0, true, false, '.'}, LetterRow{' ', true, false, '.'},
                      LetterRow{0, false, true, '~'}, LetterRow{' ', false, true, '~'},
                      LetterRow{0xc8, true, false, '.'}, LetterRow{0xc8, false, true, '~'},
                      LetterRow{0x7f, true, false, '.'}, LetterRow{0x7f, false, true, '~'}));

TEST(GameRace, HeldUpKeyRepeatsEvery17Steps) {
  GameFixture g;
  g.start();
  toResults(g, 20000, 100000);
  g.env()->playerName[0] = 'A';
  g.engine()->playerNameCounter = 0;
  g.press(E::KeyUp);
  // 8 frames of two steps each: 16 steps, no change yet.
  g.frames(8);
  EXPECT_EQ(g.env()->playerName[0], 'A');
  g.frames(1);
  EXPECT_EQ(g.env()->playerName[0], 'B');
  g.release(E::KeyUp);
  g.frames(40);
  EXPECT_EQ(g.env()->playerName[0], 'B');
}

// The record file as written: (id, time, name) for each entry.
struct RecordEntry {
  int id;
  int time;
  std::string name;
};

std::vector<RecordEntry> readRecords(const std::string& file) {
  std::vector<RecordEntry> entries;
  TagFile tags(file.c_str());
  int id;
  while ((id = tags.readTag()) == 0 || id == 1) {
    unsigned char bytes[20] = {};
    tags.readData(bytes, sizeof bytes);
    // 16 bytes of name, then the time, little-endian.
    const unsigned char* t = bytes + 16;
    int time = int(uint32_t(t[0]) | uint32_t(t[1]) << 8 | uint32_t(t[2]) << 16 | uint32_t(t[3]) << 24);
    entries.push_back({id, time, std::string(reinterpret_cast<char*>(bytes), strnlen(reinterpret_cast<char*>(bytes), 16))});
  }
  return entries;
}

TEST(GameRace, ConfirmWritesRecordsWithTheFullEightLetterName) {
  GameFixture g;
  g.start();
  toResults(g, 20000, 100000);
  memcpy(g.env()->playerName, "RACER123", 8);  // no terminator in the field
  g.choose(E::KeyReturn);
  ASSERT_EQ(g.engine()->state, E::RaceMenuState);
  std::vector<RecordEntry> records = readRecords(g.data.file("tracks/oval/times.tag"));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].id, 0);
  EXPECT_EQ(records[0].time, 20000);
  EXPECT_EQ(records[0].name, "RACER123");
  EXPECT_EQ(records[1].id, 1);
  EXPECT_EQ(records[1].time, 100000);
  EXPECT_EQ(records[1].name, "RACER123");
  // The track choice's copy shows the new records too.
  char name[64];
  EXPECT_EQ(g.engine()->allTracks.getItem(0)->getBestLapTime(name, 64), 20000);
  EXPECT_STREQ(name, "RACER123");
}

TEST(GameRace, ARecordFallsOnlyToAFasterTime) {
  GameFixture g;
  g.start();
  g.env()->track->setBestLapTime(19000, "OLD");
  toResults(g, 20000, 100000);
  // The lap is slower than the record: only the total falls. The track was
  // loaded with no record file, so the preset lap record is the one held.
  g.env()->track->setBestLapTime(19000, "OLD");
  g.env()->track->setBestTotalTime(150000, "OLD");
  memcpy(g.env()->playerName, "NEW\0    ", 8);
  g.choose(E::KeyA);
  char name[64];
  EXPECT_EQ(g.env()->track->getBestLapTime(name, 64), 19000);
  EXPECT_STREQ(name, "OLD");
  EXPECT_EQ(g.env()->track->getBestTotalTime(name, 64), 100000);
  EXPECT_STREQ(name, "NEW");
}

TEST(GameRace, ConfirmWithoutARecordStillRewritesTheFile) {
  GameFixture g;
  g.start();
  g.startRace();
  g.env()->track->setBestLapTime(1000, "FAST");
  g.env()->track->setBestTotalTime(5000, "FAST");
  g.choose(E::KeyReturn);
  g.frames(140);
  player(g)->bestLapTime = 20000;
  player(g)->raceTime = 100000;
  g.frames(2);
  ASSERT_EQ(g.engine()->state, E::RaceOutroState);
  EXPECT_FALSE(g.engine()->madeRecord);
  ASSERT_FALSE(g.data.exists("tracks/oval/times.tag"));
  g.choose(E::KeyEscape);
  EXPECT_EQ(g.engine()->state, E::RaceMenuState);
  EXPECT_TRUE(g.data.exists("tracks/oval/times.tag"));
}

TEST(GameRace, ClosingTheGameInAnyRaceStateFreesEverything) {
  // The sanitizer build checks that nothing is used after it is freed and
  // nothing leaks when the host deletes the engine mid-race.
  for (int stage = 0; stage < 4; stage++) {
    GameFixture g;
    g.start();
    g.startRace();
    if (stage >= 1) g.choose(E::KeyReturn);
    if (stage >= 2) g.frames(140);
    if (stage >= 3) g.choose(E::KeyEscape);
    g.host.stop();
    EXPECT_EQ(g.host.engine, nullptr);
  }
}

TEST(GameRace, NameSurvivesARestartThroughTheSettingsFile) {
  GameFixture g;
  g.start();
  memcpy(g.env()->playerName, "ZOOM    ", 8);
  g.env()->setAiCount(5);
  g.host.stop();
  std::vector<unsigned char> settings = g.data.read("settings.tag");
  ASSERT_EQ(settings.size(), 40u);
  EXPECT_EQ(std::string(settings.begin() + 8, settings.begin() + 16), "ZOOM    ");
  g.start();
  EXPECT_EQ(std::string(g.env()->playerName, 8), "ZOOM    ");
  EXPECT_EQ(g.env()->getAiCount(), 5);
}

}  // namespace
