// Records as a player meets them: whole races driven to the finish on the
// headless framework, results confirmed, and what the record files and the
// screens hold afterwards.
#include <gtest/gtest.h>

#include <cstring>

#include "Car.h"
#include "GameFixture.h"
#include "Track.h"

namespace {

typedef GameEngine E;

Car* player(GameFixture& g) { return g.env()->getCars().getItem(0); }

// Two tracks; the player alone on them, so that races are quick.
GameTestData::Options twoTracks() {
  GameTestData::Options options;
  options.tracks = {"dust", "oval"};
  return options;
}

void setName(GameFixture& g, const char* name) {
  memset(g.env()->getPlayerName(), 0, Environment::PlayerNameLength);
  memcpy(g.env()->getPlayerName(), name, strnlen(name, Environment::PlayerNameLength));
}

TEST(GameRecords, ARecordStaysWithTheTrackItWasSetOn) {
  GameFixture g(twoTracks());
  g.start();
  g.env()->setAiCount(0);

  g.startRace(0, 1);
  ASSERT_STREQ(g.engine()->getChoices().track, "oval");
  ASSERT_TRUE(g.driveToFinish());
  ASSERT_TRUE(g.engine()->getRace().madeRecord) << "a track without records takes any time";
  setName(g, "OVAL");
  g.choose(E::KeyReturn);
  ASSERT_EQ(g.engine()->getState(), E::RaceMenuState);
  std::vector<GameTestData::Record> oval = g.data.records("oval");
  ASSERT_EQ(oval.size(), 2u);
  EXPECT_EQ(oval[0].name, "OVAL");
  g.chooseEntry(3);  // "Main Menu"
  ASSERT_EQ(g.engine()->getState(), E::MainMenuState);

  // The next track has no record file: it has no records, on screen or on
  // disk, whatever the last track held.
  g.startRace(0, 0);
  ASSERT_STREQ(g.engine()->getChoices().track, "dust");
  ASSERT_FALSE(g.data.exists(g.data.recordsName("dust")));
  EXPECT_EQ(g.env()->getTrack()->getBestLapTime(nullptr, 0), -1);
  EXPECT_EQ(g.env()->getTrack()->getBestTotalTime(nullptr, 0), -1);
  EXPECT_EQ(g.engine()->getAllTracks().getItem(0)->getBestLapTime(nullptr, 0), -1);
  ASSERT_TRUE(g.driveToFinish());
  EXPECT_TRUE(g.engine()->getRace().madeRecord) << "the first race on a track sets its records";
  const int lap = player(g)->getBestLapTime();
  const int race = player(g)->getRaceTime();
  setName(g, "DUST");
  g.choose(E::KeyReturn);
  std::vector<GameTestData::Record> dust = g.data.records("dust");
  ASSERT_EQ(dust.size(), 2u);
  EXPECT_EQ(dust[0].name, "DUST");
  EXPECT_EQ(dust[0].time, lap);
  EXPECT_EQ(dust[1].name, "DUST");
  EXPECT_EQ(dust[1].time, race);
  // The first track's file is as it was.
  std::vector<GameTestData::Record> ovalAfter = g.data.records("oval");
  ASSERT_EQ(ovalAfter.size(), 2u);
  EXPECT_EQ(ovalAfter[0].name, "OVAL");
  EXPECT_EQ(ovalAfter[0].time, oval[0].time);
}

// R until the player's car drives itself (on) or is the player's again.
void selfDriving(GameFixture& g, bool on) {
  for (int i = 0; i < 2 && player(g)->aiEnabled != on; i++) {
    g.host.pressAndReleaseKey(E::KeyR);
    g.frames(1);
  }
}

TEST(GameRecords, TheResultsKeepThePlayersTimesWhileTheComputerDrivesOn) {
  GameFixture g;
  g.start();
  g.env()->setAiCount(0);
  g.startRace();
  // The player drives by the keys; after the finish the computer drives the
  // car on, and its laps are not the player's.
  ASSERT_TRUE(g.driveToFinish());
  ASSERT_EQ(g.engine()->getState(), E::RaceOutroState);
  const int lap = player(g)->getBestLapTime();
  const int race = player(g)->getRaceTime();
  ASSERT_GT(lap, 0);
  ASSERT_TRUE(g.engine()->getRace().madeRecord);
  EXPECT_EQ(g.engine()->getRace().result.bestLap, lap);

  // The results stay open for four minutes while the car drives on.
  g.frames(4 * 60 * 1000 / int(GameFixture::FrameTicks));
  ASSERT_EQ(g.engine()->getState(), E::RaceOutroState);
  // A finished car counts no more laps, so its own best lap stays too.
  EXPECT_EQ(player(g)->getBestLapTime(), lap);
  EXPECT_TRUE(player(g)->aiEnabled) << "the computer drives the car on";
  EXPECT_EQ(g.engine()->getRace().result.bestLap, lap) << "the results show the player's best lap";
  EXPECT_EQ(g.engine()->getRace().result.raceTime, race);

  setName(g, "MINE");
  g.choose(E::KeyReturn);
  std::vector<GameTestData::Record> records = g.data.records("oval");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].time, lap) << "the saved best lap is the player's";
  EXPECT_EQ(records[1].time, race);
  EXPECT_EQ(g.env()->getTrack()->getBestLapTime(nullptr, 0), lap);
}

// A race in which the computer drove the player's car (R) at any moment sets
// no race record, and a lap it drove any part of sets no lap record; the
// laps the player drove still count, and the results say so in one line.
// The player's car is driven by its keys; R hands it over in the lap
// named, a time into it, and takes it back later in that lap.
TEST(GameRecords, ASelfDrivenLapOrRaceSetsNoRecord) {
  const struct {
    const char* what;
    bool countdown;  // R in the countdown: the whole race
    int lap;         // the lap (counted from 0) of the R presses; -1: none
    int from, until;  // ms into it; until -1: never back
  } cases[] = {
      {"the player alone", false, -1, 0, 0},
      {"self-driven from the countdown", true, -1, 0, 0},
      {"part of the second lap self-driven", false, 1, 3000, 8000},
      {"self-driven from the middle of the last lap", false, 4, 3000, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GameFixture g;
    g.start();
    g.env()->setAiCount(0);
    g.startRace();
    g.choose(E::KeyReturn);  // the countdown
    if (c.countdown) selfDriving(g, true);
    // The laps as the player sees them: who drove each, and its time.
    int ownBest = -1, laps = 0, lapStart = 0;
    bool lapSelf = c.countdown, anySelf = false;
    for (int i = 0; i < 600 * 1000 / int(GameFixture::FrameTicks) && g.engine()->getState() != E::RaceOutroState;
         i++) {
      Car* car = player(g);
      if (g.engine()->getState() == E::RaceState && !car->hasFinished() && car->getLapCount() == c.lap) {
        const int t = car->getLapTime();
        const bool wanted = t > c.from && (c.until < 0 || t < c.until);
        if (car->aiEnabled != wanted) selfDriving(g, wanted);
      }
      g.pilotFrame();
      const bool selfNow = car->aiEnabled && !car->hasFinished();
      if (laps == 0 && car->getLapCount() == 0) lapStart = car->lapStart;
      if (car->getLapCount() != laps) {
        const int lap = car->lapStart - lapStart;
        if (!lapSelf && (ownBest == -1 || lap < ownBest)) ownBest = lap;
        anySelf = anySelf || lapSelf;
        laps = car->getLapCount();
        lapStart = car->lapStart;
        lapSelf = selfNow;
      } else {
        lapSelf = lapSelf || selfNow;
      }
    }
    ASSERT_EQ(g.engine()->getState(), E::RaceOutroState);
    const GameEngine::RaceResult& result = g.engine()->getRace().result;
    EXPECT_EQ(result.selfDriven, anySelf);
    EXPECT_EQ(result.bestLap, ownBest) << "the best of the laps the player drove";
    EXPECT_EQ(result.totalRecord, !anySelf) << "no earlier record: the player's race is one";
    EXPECT_EQ(result.lapRecord, ownBest != -1);
    g.frames(1);
    // Under the title and the finishing order (a row for each car), below
    // the best lap and the total.
    const int h = int(g.env()->getFont()->getHeight()), hb = int(g.env()->getBigFont()->getHeight());
    const int rows = g.env()->getCars().getCount();
    const int line = hb + 6 + rows * (h + 1) + 4 + 2 * h + 4;
    EXPECT_EQ(GameFixture::textAt(g.screen(), g.env()->getFont(), "Self-driven: no record", 4, line, 0xffff),
              anySelf)
        << "the results say so";
    setName(g, "MINE");
    g.choose(E::KeyReturn);
    std::vector<GameTestData::Record> records = g.data.records("oval");
    if (ownBest == -1 && anySelf) {
      EXPECT_TRUE(records.empty() || (records[0].time == -1 && records[1].time == -1));
      continue;
    }
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].time, ownBest);
    EXPECT_EQ(records[1].time, anySelf ? -1 : result.raceTime);
  }
}

// A time trial driven by the computer makes no ghost, saves none and sets
// no lap record.
TEST(GameRecords, ASelfDrivenTimeTrialLeavesNoGhost) {
  GameFixture g;
  g.start();
  g.startTimeTrial();
  ASSERT_TRUE(g.selfDriveToFinish());
  const RaceSession& race = g.engine()->getRace();
  EXPECT_FALSE(g.engine()->getTimeTrial().ghostBest().valid());
  EXPECT_FALSE(g.data.exists(GameTestData::OvalArrowGhost));
  EXPECT_TRUE(race.result.selfDriven);
  EXPECT_EQ(race.result.bestLap, -1);
  EXPECT_FALSE(race.madeRecord);
}

}  // namespace
