// Whole races on the headless runner: a five-lap race of eight computer cars
// on the builder's track, replays bit for bit, recorded inputs, seeded car
// choice, and tracks whose gates or path are out of the ordinary.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "Car.h"
#include "ContentName.h"
#include "DirectoryList.h"
#include "PathWalk.h"
#include "Track.h"
#include "TempDirectory.h"
#include "RaceRunner.h"
#include "TrackBuilder.h"

namespace {

// A data directory of the test's own.
struct DataDirectory {
  TempDirectory directory;
  std::string path = directory.path();
};

RaceRunner::Options options(const std::string& data, const std::string& track) {
  RaceRunner::Options o;
  o.dataDirectory = data;
  o.track = track;
  return o;
}

// The race of eight plain drivers as recorded once by watching it: its step
// count and state hash, kept where the race tool's own test reads them too.
struct RecordedRace {
  int64_t steps = -1;
  uint64_t hash = 0;
};

RecordedRace recordedRace() {
  RecordedRace r;
  std::ifstream in(SKIMMER_TEST_DATA_DIR "/race_hash.txt");
  std::string steps, stateHash;
  in >> steps >> r.steps >> stateHash >> std::hex >> r.hash;
  EXPECT_TRUE(in && steps == "steps" && stateHash == "state-hash") << "tests/data/race_hash.txt is unreadable";
  return r;
}

TEST(RaceRunnerTest, EightComputerCarsFinishFiveLaps) {
  DataDirectory data;
  ASSERT_TRUE(TrackBuilder().write(data.path, "ring"));
  // The plain driver in every car, as when this race was first watched.
  RaceRunner::Options plain = options(data.path, "ring");
  plain.difficulty = -1;
  RaceRunner race(plain);
  std::string error;
  ASSERT_TRUE(race.setUp(error)) << error;
  ASSERT_EQ(race.getCarCount(), 8);
  // Positions over the first lap: every car passes the gates in order.
  int gatesSeen[8] = {};
  for (int step = 0; step < 4 * 640; step++) {
    race.step();
    for (int i = 0; i < 8; i++) {
      if (race.getCar(i)->getGateIndex() == (gatesSeen[i] + 1) % 4) gatesSeen[i]++;
    }
  }
  for (int i = 0; i < 8; i++) EXPECT_EQ(gatesSeen[i], 3) << i;  // gate 3 reached within 20 s
  EXPECT_TRUE(race.run());
  for (int i = 0; i < race.getCarCount(); i++) {
    SCOPED_TRACE(i);
    const Car* car = race.getCar(i);
    EXPECT_EQ(car->getLapCount(), 5);
    EXPECT_FALSE(race.getStats(i).stuck);
    EXPECT_GT(car->getBestLapTime(), 15000);
    EXPECT_LT(car->getBestLapTime(), 30000);
    EXPECT_EQ(car->getEnergy(), 0x640000);
  }
  // The finishing ranks are the order of the race times: no two cars share
  // one, even when they cross the line side by side.
  std::vector<std::pair<int, int>> byTime;
  for (int i = 0; i < race.getCarCount(); i++) byTime.push_back({race.getCar(i)->getRaceTime(), i});
  std::sort(byTime.begin(), byTime.end());
  for (int place = 0; place < race.getCarCount(); place++) {
    if (place > 0 && byTime[place].first == byTime[place - 1].first) continue;
    EXPECT_EQ(race.getCar(byTime[place].second)->getRank(), place + 1) << "car " << byTime[place].second;
  }
  // Any change to the race model shows here.
  const RecordedRace recorded = recordedRace();
  EXPECT_EQ(race.getStep(), recorded.steps);
  EXPECT_EQ(race.stateHash(), recorded.hash) << std::hex << race.stateHash();

  RaceRunner again(plain);
  ASSERT_TRUE(again.setUp(error));
  EXPECT_TRUE(again.run());
  EXPECT_EQ(again.stateHash(), race.stateHash());
  EXPECT_EQ(again.report(), race.report());
}

// After the finish a car drives on by itself, gently, and its laps and times
// stand: a one-lap race run on for another lap's time.
TEST(RaceRunnerTest, FinishedCarsCoastAndCountNoMoreLaps) {
  DataDirectory data;
  ASSERT_TRUE(TrackBuilder().write(data.path, "ring"));
  RaceRunner::Options o = options(data.path, "ring");
  o.cars = 3;
  o.laps = 1;
  RaceRunner race(o);
  std::string error;
  ASSERT_TRUE(race.setUp(error));
  ASSERT_TRUE(race.run());
  int raceTimes[3], bestLaps[3];
  int64_t travelled[3] = {};
  int fast[3] = {};
  for (int i = 0; i < 3; i++) {
    raceTimes[i] = race.getCar(i)->getRaceTime();
    bestLaps[i] = race.getCar(i)->getBestLapTime();
  }
  Track* track = race.getEnvironment()->getTrack();
  const int64_t lap = track->getAiPathLapLength();
  int64_t last[3];
  for (int i = 0; i < 3; i++) last[i] = track->getAiPathPosition(race.getCar(i)->getOrigin());
  for (int step = 0; step < 30 * 128; step++) {
    race.step();
    for (int i = 0; i < 3; i++) {
      Car* car = race.getCar(i);
      // Settled within two seconds to the coasting speed, but for the short
      // push of the turbo strip.
      if (step > 2 * 128 && car->getSpeed() > 2 * Car::coastSpeed) fast[i]++;
      const int64_t now = track->getAiPathPosition(car->getOrigin());
      travelled[i] += ((now - last[i]) % lap + lap + lap / 2) % lap - lap / 2;
      last[i] = now;
    }
  }
  for (int i = 0; i < 3; i++) {
    Car* car = race.getCar(i);
    EXPECT_EQ(car->getLapCount(), 1) << i;
    EXPECT_LT(fast[i], 3 * 128) << i;
    EXPECT_EQ(car->getRaceTime(), raceTimes[i]) << i;
    EXPECT_EQ(car->getBestLapTime(), bestLaps[i]) << i;
    // It went on round the track, forwards: most of a lap in 30 s.
    EXPECT_GT(travelled[i], lap / 2) << i;
  }
}

// The race display asks for the player's position every frame, which weighs
// every car's progress, and the track keeps its path's lengths and its gates'
// places from call to call. Over a whole race, with the path replaced by one
// starting at another node halfway through, every car's progress and
// position must stay those worked out afresh from the path.
TEST(RaceRunnerTest, RaceProgressIsThatOfAWalkAlongThePath) {
  DataDirectory data;
  ASSERT_TRUE(TrackBuilder().write(data.path, "ring"));
  RaceRunner::Options o = options(data.path, "ring");
  o.laps = 2;
  RaceRunner race(o);
  std::string error;
  ASSERT_TRUE(race.setUp(error)) << error;
  Track* track = race.getEnvironment()->getTrack();
  const int n = race.getCarCount();
  int checked = 0;
  bool replaced = false;
  while (!race.allFinished() && race.getStep() < race.getStepLimit()) {
    race.step();
    if (!replaced && race.getCar(0)->getLapCount() == 1) {
      std::vector<Vector> points;
      const uint32_t count = track->getAiPathSegmentCount();
      for (uint32_t k = 0; k < count; k++) points.push_back(track->getAiPath()[(k + 37) % count].getLeft());
      track->setAiPath(points);
      replaced = true;
    }
    if (race.getStep() % 16 != 0) continue;
    std::vector<int64_t> progress(size_t(n), 0);
    for (int i = 0; i < n; i++) {
      progress[i] = pathwalk::raceProgress(*track, *race.getCar(i));
      ASSERT_EQ(race.getCar(i)->getRaceProgress(), progress[i]) << "car " << i << " step " << race.getStep();
    }
    for (int i = 0; i < n; i++) {
      Car* car = race.getCar(i);
      if (car->hasFinished()) continue;
      int position = 1;
      for (int j = 0; j < n; j++) position += j != i && progress[j] > progress[i];
      ASSERT_EQ(car->getPosition(), position) << "car " << i << " step " << race.getStep();
    }
    checked++;
  }
  EXPECT_TRUE(race.allFinished());
  EXPECT_TRUE(replaced);
  EXPECT_GT(checked, 100);
}

TEST(RaceRunnerTest, ReportLines) {
  DataDirectory data;
  ASSERT_TRUE(TrackBuilder().write(data.path, "ring"));
  RaceRunner::Options o = options(data.path, "ring");
  o.cars = 2;
  o.laps = 1;
  RaceRunner race(o);
  std::string error;
  ASSERT_TRUE(race.setUp(error));
  EXPECT_TRUE(race.run());
  const std::string report = race.report();
  EXPECT_NE(report.find("car 0 (default): laps 1 best-lap "), std::string::npos) << report;
  EXPECT_NE(report.find("car 1 (default): laps 1 "), std::string::npos);
  EXPECT_NE(report.find(" stuck no\n"), std::string::npos);
  EXPECT_NE(report.find("state-hash "), std::string::npos);
}

TEST(RaceRunnerTest, StepLimitAndUnfinishedCars) {
  DataDirectory data;
  ASSERT_TRUE(TrackBuilder().write(data.path, "ring"));
  RaceRunner::Options o = options(data.path, "ring");
  o.steps = 1000;
  RaceRunner race(o);
  std::string error;
  ASSERT_TRUE(race.setUp(error));
  EXPECT_FALSE(race.run());
  EXPECT_EQ(race.getStep(), 1000);
  EXPECT_NE(race.report().find("(not finished)"), std::string::npos);
}

TEST(RaceRunnerTest, SetUpErrors) {
  DataDirectory data;
  std::string error;
  RaceRunner missing(options(data.path, "none"));
  EXPECT_FALSE(missing.setUp(error));
  EXPECT_NE(error.find("none"), std::string::npos);
  ASSERT_TRUE(TrackBuilder().write(data.path, "ring"));
  RaceRunner::Options o = options(data.path, "ring");
  o.inputs = data.path + "/absent.txt";
  RaceRunner noInputs(o);
  EXPECT_FALSE(noInputs.setUp(error));
  o.inputs.clear();
  o.cars = 0;
  RaceRunner noCars(o);
  EXPECT_FALSE(noCars.setUp(error));
}

TEST(RaceRunnerTest, InputFiles) {
  const struct {
    const char* text;
    bool ok;
    size_t changes;
  } cases[] = {
      {"", true, 0},
      {"# thrust from the start\n0 1 0 0\n\n  \n128 1 0 -1\n256 0 1 1\n", true, 3},
      {"0 1 0 0\r\n5 0 0 0\r\n", true, 2},
      {"0 1 0\n", false, 0},
      {"0 1 0 0 7\n", false, 0},
      {"0 2 0 0\n", false, 0},
      {"0 1 0 -2\n", false, 0},
      {"10 1 0 0\n5 1 0 0\n", false, 0},
      {"x 1 0 0\n", false, 0},
      {"-1 1 0 0\n", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<RaceRunner::InputChange> changes;
    std::string error;
    EXPECT_EQ(RaceRunner::parseInputs(c.text, changes, error), c.ok);
    if (c.ok) {
      EXPECT_EQ(changes.size(), c.changes);
    } else {
      EXPECT_NE(error.find("bad input line"), std::string::npos);
    }
  }
  std::vector<RaceRunner::InputChange> changes;
  std::string error;
  ASSERT_TRUE(RaceRunner::parseInputs("0 1 0 0\n128 1 0 -1\n", changes, error));
  EXPECT_EQ(changes[1].step, 128);
  EXPECT_TRUE(changes[1].thrust);
  EXPECT_FALSE(changes[1].brake);
  EXPECT_EQ(changes[1].steering, -1);
}

// The first car follows its recording: full thrust and a long right turn
// into the border, where the player's car loses energy; the race replays
// identically.
TEST(RaceRunnerTest, RecordedInputsReplay) {
  DataDirectory data;
  ASSERT_TRUE(TrackBuilder().write(data.path, "ring"));
  std::ofstream(data.path + "/inputs.txt") << "0 1 0 0\n200 1 0 1\n";
  RaceRunner::Options o = options(data.path, "ring");
  o.inputs = data.path + "/inputs.txt";
  o.cars = 3;
  o.steps = 1500;
  uint64_t hash = 0;
  for (int run = 0; run < 2; run++) {
    RaceRunner race(o);
    std::string error;
    ASSERT_TRUE(race.setUp(error)) << error;
    Car* player = race.getCar(0);
    EXPECT_EQ(player->carNumber, 0);
    EXPECT_FALSE(player->aiEnabled);
    const Vector start = player->getOrigin();
    race.step();
    EXPECT_TRUE(player->thrust);
    race.run();
    EXPECT_NE(player->getOrigin(), start);
    EXPECT_EQ(player->getSteering(), 1);
    EXPECT_LT(player->getEnergy(), 0x640000);
    if (run == 0) hash = race.stateHash();
    EXPECT_EQ(race.stateHash(), hash);
  }
}

TEST(RaceRunnerTest, TheSeedPicksTheCars) {
  DataDirectory data;
  ASSERT_TRUE(TrackBuilder().write(data.path, "ring"));
  for (const char* name : {"alpha", "beta", "gamma"}) ASSERT_TRUE(TrackBuilder::makeDirectories(data.path + "/cars/" + name));
  std::ofstream(data.path + "/cars/beta/acceleration.dat") << "2400 120 96\n6000 80 72\n8000 20 64\n";
  RaceRunner::Options o = options(data.path, "ring");
  o.cars = 4;
  o.seed = 1;
  o.steps = 10;
  RaceRunner race(o);
  std::string error;
  ASSERT_TRUE(race.setUp(error));
  // The field's draw from seed 1, as the game draws it (FieldTest holds the
  // draw itself).
  EXPECT_EQ(race.getCar(0)->getAcceleration(0), 120);
  const char* expected[] = {"beta", "gamma", "alpha", "beta"};
  for (int i = 0; i < 4; i++) EXPECT_EQ(race.getStats(i).name, expected[i]) << i;
}

// The tool races only what the game's menus list: a dot-name, a name longer
// than the game's paths hold and a plain file are no cars or tracks of its.
TEST(RaceRunnerTest, CarsAndTracksAreThoseTheGameLists) {
  DataDirectory data;
  const std::string tooLong(ContentName::MaxLength + 1, 'z');
  for (const std::string& track : {std::string("ring"), std::string(".ring"), tooLong})
    ASSERT_TRUE(TrackBuilder().write(data.path, track));
  for (const std::string& car : {std::string("alpha"), std::string("beta"), std::string(".spare"), tooLong})
    ASSERT_TRUE(TrackBuilder::makeDirectories(data.path + "/cars/" + car));
  std::ofstream(data.path + "/cars/notes") << "not a car\n";
  const std::vector<std::string> menu = {"alpha", "beta"};
  ASSERT_EQ(DirectoryList::subdirectories((data.path + "/cars").c_str()), menu);

  RaceRunner::Options o = options(data.path, "ring");
  o.cars = 8;
  o.seed = 7;
  o.steps = 10;
  RaceRunner race(o);
  std::string error;
  ASSERT_TRUE(race.setUp(error)) << error;
  // The seed indexes the menu: 7 % 2 picks its second car.
  EXPECT_EQ(race.getStats(0).name, "beta");
  for (int i = 0; i < race.getCarCount(); i++)
    EXPECT_NE(std::find(menu.begin(), menu.end(), race.getStats(i).name), menu.end()) << race.getStats(i).name;

  const struct {
    const char* what;
    std::string track, firstCar;
  } refused[] = {
      {"dot-named track", ".ring", ""},
      {"track name too long", tooLong, ""},
      {"dot-named car", "ring", ".spare"},
      {"car name too long", "ring", tooLong},
      {"file in the cars folder", "ring", "notes"},
  };
  for (const auto& k : refused) {
    SCOPED_TRACE(k.what);
    RaceRunner::Options bad = options(data.path, k.track);
    bad.firstCar = k.firstCar;
    RaceRunner runner(bad);
    EXPECT_FALSE(runner.setUp(error));
    EXPECT_NE(error.find(k.firstCar.empty() ? k.track : k.firstCar), std::string::npos) << error;
  }
}

// Gates off the map's edge, a path of one node, an empty path, a path that
// runs off the road: cars on such tracks drive however they drive, without
// harm.
TEST(RaceRunnerTest, OddTracksAreDrivenSafely) {
  DataDirectory data;
  TrackBuilder offRoad;
  for (Track::AiPathNode& n : offRoad.path) n.x = static_cast<uint16_t>(n.x + 60);
  TrackBuilder oneNode;
  oneNode.path.resize(1);
  TrackBuilder noPath;
  noPath.path.clear();
  TrackBuilder farGates;
  farGates.header.gate[1] = {300, -5, 1000, 40};
  ASSERT_TRUE(offRoad.write(data.path, "offroad"));
  ASSERT_TRUE(oneNode.write(data.path, "onenode"));
  ASSERT_TRUE(noPath.write(data.path, "nopath"));
  ASSERT_TRUE(farGates.write(data.path, "fargates"));
  for (const char* name : {"offroad", "onenode", "nopath", "fargates"}) {
    SCOPED_TRACE(name);
    RaceRunner::Options o = options(data.path, name);
    o.steps = 3000;
    RaceRunner race(o);
    std::string error;
    ASSERT_TRUE(race.setUp(error)) << error;
    race.run();
    EXPECT_EQ(race.getStep(), 3000);
  }
}

}  // namespace
