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

Car* player(GameFixture& g) { return g.env()->carPool.getItem(0); }

// Two tracks; the player alone on them, so that races are quick.
GameTestData::Options twoTracks() {
  GameTestData::Options options;
  options.tracks = {"dust", "oval"};
  return options;
}

void setName(GameFixture& g, const char* name) {
  memset(g.env()->playerName, 0, sizeof g.env()->playerName);
  memcpy(g.env()->playerName, name, strnlen(name, sizeof g.env()->playerName));
}

TEST(GameRecords, ARecordStaysWithTheTrackItWasSetOn) {
  GameFixture g(twoTracks());
  g.start();
  g.env()->setAiCount(0);

  g.startRace(0, 1);
  ASSERT_STREQ(probe(g.engine()).selectedTrack(), "oval");
  ASSERT_TRUE(g.driveToFinish());
  ASSERT_TRUE(probe(g.engine()).madeRecord()) << "a track without records takes any time";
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
  ASSERT_STREQ(probe(g.engine()).selectedTrack(), "dust");
  ASSERT_FALSE(g.data.exists("tracks/dust/times.tag"));
  EXPECT_EQ(g.env()->track->getBestLapTime(nullptr, 0), -1);
  EXPECT_EQ(g.env()->track->getBestTotalTime(nullptr, 0), -1);
  EXPECT_EQ(probe(g.engine()).allTracks().getItem(0)->getBestLapTime(nullptr, 0), -1);
  ASSERT_TRUE(g.driveToFinish());
  EXPECT_TRUE(probe(g.engine()).madeRecord()) << "the first race on a track sets its records";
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
  g.choose(E::KeyReturn);
  // The computer steers, but the player takes the car back and lets it stand
  // for a second after every lap: the computer alone, driving the car on
  // after the finish, would lap faster than the player did, were its laps
  // still counted.
  selfDriving(g, true);
  int pausedLap = -1;
  for (int i = 0; i < 60000 && g.engine()->getState() != E::RaceOutroState; i++) {
    g.frames(1);
    Car* car = player(g);
    if (g.engine()->getState() == E::RaceState && probe(g.engine()).raceCountDown() == 0 && !car->hasFinished() &&
        car->getLapCount() != pausedLap && car->getLapTime() > 3000) {
      pausedLap = car->getLapCount();
      selfDriving(g, false);
      g.frames(64);
      selfDriving(g, true);
    }
  }
  ASSERT_EQ(g.engine()->getState(), E::RaceOutroState);
  const int lap = player(g)->getBestLapTime();
  const int race = player(g)->getRaceTime();
  ASSERT_GT(lap, 0);
  ASSERT_TRUE(probe(g.engine()).madeRecord());
  EXPECT_EQ(probe(g.engine()).raceResult().bestLap, lap);

  // The results stay open for four minutes while the car drives on.
  g.frames(4 * 60 * 1000 / int(GameFixture::FrameTicks));
  ASSERT_EQ(g.engine()->getState(), E::RaceOutroState);
  // A finished car counts no more laps, so its own best lap stays too.
  EXPECT_EQ(player(g)->getBestLapTime(), lap);
  EXPECT_TRUE(player(g)->aiEnabled) << "the computer drives the car on";
  EXPECT_EQ(probe(g.engine()).raceResult().bestLap, lap) << "the results show the player's best lap";
  EXPECT_EQ(probe(g.engine()).raceResult().raceTime, race);

  setName(g, "MINE");
  g.choose(E::KeyReturn);
  std::vector<GameTestData::Record> records = g.data.records("oval");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].time, lap) << "the saved best lap is the player's";
  EXPECT_EQ(records[1].time, race);
  EXPECT_EQ(g.env()->track->getBestLapTime(nullptr, 0), lap);
}

}  // namespace
