// The shipped cars and tracks, as the content build wrote them into the data
// directory: every track raced by eight computer cars on five seeds, every
// car's profile sound, every track a look of its own, and the start view of
// every track against its golden checksum.
//
// The sanitizer build races a covering subset (SKIMMER_RACE_SUBSET): every
// track and every car once, the plain driver on one seed and each difficulty
// on one, where the plain build races the whole matrix.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Car.h"
#include "CarDesign.h"
#include "CarRatings.h"
#include "DirectoryList.h"
#include "RaceRunner.h"
#include "RaceWatch.h"
#include "Track.h"
#include "TrackSource.h"
#include "TrackTheme.h"

namespace {

// The cars or the tracks as the game's menus list them.
std::vector<std::string> listDirectories(const std::string& path) {
  return DirectoryList::subdirectories(path.c_str());
}

const std::string data = SKIMMER_DATA_DIR;

#ifdef SKIMMER_RACE_SUBSET
constexpr bool raceSubset = true;
#else
constexpr bool raceSubset = false;
#endif

std::string readAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

TEST(ShippedContent, AtLeastTenTracksAndFourCars) {
  EXPECT_GE(listDirectories(data + "/tracks").size(), 10u);
  EXPECT_GE(listDirectories(data + "/cars").size(), 4u);
  for (const std::string& name : listDirectories(data + "/tracks")) EXPECT_LE(name.size(), 32u) << name;
  for (const std::string& name : listDirectories(data + "/cars")) EXPECT_LE(name.size(), 64u) << name;
}

// The championship's list names shipped tracks only, each once: a name
// misspelt would be skipped and the championship silently shorter.
TEST(ShippedContent, TheChampionshipListNamesShippedTracks) {
  const std::vector<std::string> tracks = listDirectories(data + "/tracks");
  std::istringstream list(readAll(data + "/tracks/championship.txt"));
  std::vector<std::string> listed;
  std::string line;
  while (std::getline(list, line)) {
    if (line.empty() || line[0] == '#') continue;
    EXPECT_NE(std::find(tracks.begin(), tracks.end(), line), tracks.end()) << line;
    EXPECT_EQ(std::find(listed.begin(), listed.end(), line), listed.end()) << line << " twice";
    listed.push_back(line);
  }
  EXPECT_EQ(listed.size(), 6u);
}

// A car or track the menus leave out (a dot-name, a name too long for the
// game's paths) would ship unseen.
TEST(ShippedContent, MenusListEveryShippedCarAndTrack) {
  for (const char* folder : {"/cars", "/tracks"}) {
    SCOPED_TRACE(folder);
    size_t folders = 0;
    for (const auto& entry : std::filesystem::directory_iterator(data + folder)) folders += entry.is_directory();
    EXPECT_EQ(listDirectories(data + folder).size(), folders);
  }
}

TEST(ShippedContent, EveryCarProfileIsSound) {
  for (const std::string& name : listDirectories(data + "/cars")) {
    std::ifstream file(data + "/cars/" + name + "/acceleration.dat");
    ASSERT_TRUE(file) << name;
    std::vector<CarDesign::ProfileEntry> profile;
    CarDesign::ProfileEntry e;
    while (file >> e.threshold >> e.acc >> e.turn) profile.push_back(e);
    EXPECT_EQ(CarDesign::checkProfile(profile), "") << name;
    EXPECT_EQ(profile.back().threshold, INT_MAX) << name;
  }
}

// No two tracks share both their ground and their sky.
TEST(ShippedContent, EveryTrackHasItsOwnLook) {
  const std::vector<std::string> tracks = listDirectories(data + "/tracks");
  std::vector<std::pair<std::string, std::string>> looks;
  for (const std::string& name : tracks) {
    looks.emplace_back(readAll(data + "/tracks/" + name + "/ground.png"), readAll(data + "/tracks/" + name + "/sky.png"));
    EXPECT_FALSE(looks.back().first.empty() || looks.back().second.empty()) << name;
  }
  for (size_t i = 0; i < tracks.size(); i++)
    for (size_t j = i + 1; j < tracks.size(); j++) EXPECT_NE(looks[i], looks[j]) << tracks[i] << " and " << tracks[j];
}

// Every theme dresses at least one shipped track.
TEST(ShippedContent, EveryThemeHasATrack) {
  std::map<std::string, int> uses;
  for (const auto& entry : std::filesystem::directory_iterator(SKIMMER_CONTENT_DIR "/tracks")) {
    if (entry.path().extension() != ".track") continue;
    TrackSource source;
    ASSERT_TRUE(source.load(entry.path().string())) << source.getError();
    uses[source.theme]++;
  }
  for (int i = 0; TrackTheme::Names[i]; i++) EXPECT_GE(uses[TrackTheme::Names[i]], 1) << TrackTheme::Names[i];
}

class TrackRace : public testing::TestWithParam<std::string> {};

// Each car's line and the README's table of cars, held to the figures the
// car choice shows: who leads and who trails.
TEST(ShippedContent, CarCharactersHold) {
  std::map<std::string, CarRatings> ratings;
  for (const std::string& name : listDirectories(data + "/cars")) {
    Car car(nullptr);
    car.loadProfile((data + "/cars/" + name + "/acceleration.dat").c_str());
    ratings[name] = CarRatings::of(car);
    std::ifstream about(data + "/cars/" + name + "/about.txt");
    std::string line;
    EXPECT_TRUE(std::getline(about, line) && !line.empty()) << name << " has no line about it";
  }
  const struct {
    const char* car;
    const char* figure;
    int CarRatings::*value;
    bool highest;
  } claims[] = {
      {"Manta", "top speed", &CarRatings::topSpeed, true},     {"Gnat", "top speed", &CarRatings::topSpeed, false},
      {"Hornet", "acceleration", &CarRatings::pickUp, true},   {"Manta", "acceleration", &CarRatings::pickUp, false},
      {"Swift", "handling", &CarRatings::turning, true},       {"Comet", "handling", &CarRatings::turning, false},
  };
  for (const auto& claim : claims) {
    ASSERT_TRUE(ratings.count(claim.car)) << claim.car;
    const int own = ratings[claim.car].*claim.value;
    for (const auto& [name, r] : ratings) {
      if (name == claim.car) continue;
      if (claim.highest)
        EXPECT_GT(own, r.*claim.value) << claim.car << " leads in " << claim.figure << ", not " << name;
      else
        EXPECT_LT(own, r.*claim.value) << claim.car << " trails in " << claim.figure << ", not " << name;
    }
  }
}

// Runs the race to its end, and notes every computer car whose energy ever
// reaches 0 (only the off-road empties a computer car, so that car left the
// road) and every car that passed a gate without counting it.
bool runWatching(RaceRunner& runner, RaceWatch& watch, std::string& emptied) {
  std::vector<char> seen(runner.getCarCount(), 0);
  while (!runner.allFinished() && runner.getStep() < runner.getStepLimit()) {
    runner.step();
    watch.look();
    for (int i = 0; i < runner.getCarCount(); i++) {
      Car* car = runner.getCar(i);
      if (car->getEnergy() != 0 || seen[i] || (i == 0 && runner.hasPlayer())) continue;
      seen[i] = 1;
      const Vector p = car->getOrigin();
      emptied += "car " + std::to_string(i) + " at step " + std::to_string(runner.getStep()) + " near cell " +
                 std::to_string(p.x / 8192 + 128) + "," + std::to_string(p.z / 8192 + 128) + "\n";
    }
  }
  return runner.allFinished();
}

// The watch itself: a car set down a cell beyond its next gate, having stood a
// cell before it, passed it uncounted; one set down on the line counted it.
TEST(ShippedContent, TheGateWatchSeesAGatePassedUncounted) {
  RaceRunner::Options options;
  options.dataDirectory = data;
  options.track = "Meadowlands";
  RaceRunner runner(options);
  std::string error;
  ASSERT_TRUE(runner.setUp(error)) << error;
  RaceWatch gates(runner);
  Track* track = runner.getEnvironment()->getTrack();
  Car* jumper = runner.getCar(1);
  Car* driver = runner.getCar(2);
  const int gate = jumper->getGateIndex();
  ASSERT_EQ(driver->getGateIndex(), gate);
  const LineSegment* next = track->getGate(static_cast<unsigned int>((gate + 1) % Track::GateCount));
  const Vector cell = next->getNormal() * 8192;
  const Vector before = next->getCenter() - cell;
  jumper->setOrigin(before);
  driver->setOrigin(before + next->getLeftToRight() * 0x4000);
  runner.step();
  gates.look();
  EXPECT_EQ(gates.report(RaceWatch::GateUncounted), "");
  jumper->setOrigin(next->getCenter() + cell);
  driver->setOrigin(next->getCenter() + next->getLeftToRight() * 0x4000);
  for (int i = 0; i < 3; i++) {
    runner.step();
    gates.look();
  }
  EXPECT_EQ(jumper->getGateIndex(), gate);
  EXPECT_NE(driver->getGateIndex(), gate);
  const std::string skipped = gates.report(RaceWatch::GateUncounted);
  EXPECT_EQ(skipped.rfind("car 1 ", 0), 0u) << skipped;
  EXPECT_EQ(skipped.find("car 2 "), std::string::npos) << skipped;
}

// Eight computer cars, five laps: on five seeds with the plain driver and on
// three with drivers of each difficulty, every car finishes, none is ever
// stuck or off the road or passes a gate uncounted, and an average lap takes
// 20 to 60 s. With the plain driver, cars of the same kind set best laps
// within 10 % of each other (15 % on Smelter, below): the cars are alike
// wherever they start.
TEST_P(TrackRace, EveryDriverFinishes) {
  struct Field {
    int difficulty;
    uint32_t seeds;
  };
  const Field fields[] = {{-1, raceSubset ? 1u : 5u},
                          {Car::Easy, raceSubset ? 1u : 3u},
                          {Car::Normal, raceSubset ? 1u : 3u},
                          {Car::Hard, raceSubset ? 1u : 3u}};
  for (const Field& field : fields) {
    for (uint32_t seed = 1; seed <= field.seeds; seed++) {
      RaceRunner::Options options;
      options.dataDirectory = data;
      options.track = GetParam();
      options.seed = seed;
      options.difficulty = field.difficulty;
      RaceRunner runner(options);
      std::string error;
      ASSERT_TRUE(runner.setUp(error)) << error;
      const std::string race = "difficulty " + std::to_string(field.difficulty) + " seed " + std::to_string(seed);
      std::string emptied;
      RaceWatch watch(runner);
      EXPECT_TRUE(runWatching(runner, watch, emptied)) << race << "\n" << runner.report();
      EXPECT_EQ(emptied, "") << race << ": computer cars on the grass";
      // Every step, every car: never more than a cell, never off the map or
      // (driven by the computer) off the road, every gate counted.
      for (int kind = 0; kind < RaceWatch::KindCount; kind++)
        EXPECT_EQ(watch.report(RaceWatch::Kind(kind)), "") << race;
      int64_t total = 0;
      std::map<std::string, std::pair<int, int>> bestByCar;  // fastest and slowest best lap
      for (int i = 0; i < runner.getCarCount(); i++) {
        Car* car = runner.getCar(i);
        EXPECT_FALSE(runner.getStats(i).stuck) << race << " car " << i << "\n" << runner.report();
        total += car->getRaceTime();
        auto [it, fresh] =
            bestByCar.try_emplace(runner.getStats(i).name, car->getBestLapTime(), car->getBestLapTime());
        if (!fresh) {
          it->second.first = std::min(it->second.first, car->getBestLapTime());
          it->second.second = std::max(it->second.second, car->getBestLapTime());
        }
      }
      const int64_t averageLap = total / runner.getCarCount() / options.laps;
      EXPECT_GE(averageLap, 20000) << race;
      EXPECT_LE(averageLap, 60000) << race;
      if (field.difficulty >= 0) continue;
      // Smelter's turbo strip covers the middle of its road only and flings a
      // car 4 to 5 s down the road: a driver keeping no line meets it or not
      // as its neighbours in the pack leave it room, and a car that never
      // meets it in five laps sets a best lap up to 13 % slower (a field of
      // six like cars, seed 1) wherever it started.
      const int64_t spread = GetParam() == "Smelter" ? 115 : 110;
      for (const auto& [name, range] : bestByCar)
        EXPECT_LE(int64_t(range.second) * 100, int64_t(range.first) * spread)
            << race << " " << name << " best laps " << range.first << " to " << range.second;
    }
  }
}

// A person can finish every track with every car: the scripted pilot, who
// looks at the road every 1/8 s, races each car against seven computer cars
// and finishes five laps without a wreck and without being stuck.
TEST_P(TrackRace, ThePilotFinishesWithEveryCar) {
  const std::vector<std::string> cars = listDirectories(data + "/cars");
  const std::vector<std::string> tracks = listDirectories(data + "/tracks");
  const size_t track = size_t(std::find(tracks.begin(), tracks.end(), GetParam()) - tracks.begin());
  for (size_t c = 0; c < cars.size(); c++) {
    // The subset deals the cars out to the tracks in turn (and gives the
    // last track every car left over), so every car and every track drive.
    if (raceSubset && c != track % cars.size() && !(track + 1 == tracks.size() && c >= tracks.size())) continue;
    const std::string& carName = cars[c];
    RaceRunner::Options options;
    options.dataDirectory = data;
    options.track = GetParam();
    options.seed = 1;
    options.pilot = true;
    options.firstCar = carName;
    RaceRunner runner(options);
    std::string error;
    ASSERT_TRUE(runner.setUp(error)) << error;
    Car* pilot = runner.getCar(0);
    int64_t wreckedAt = -1;
    RaceWatch gates(runner);
    while (!pilot->hasFinished() && wreckedAt < 0 && runner.getStep() < runner.getStepLimit()) {
      runner.step();
      gates.look();
      if (pilot->getEnergy() == 0) wreckedAt = runner.getStep();
    }
    EXPECT_EQ(wreckedAt, -1) << carName << " wrecked\n" << runner.report();
    for (int kind = 0; kind < RaceWatch::KindCount; kind++)
      EXPECT_EQ(gates.report(RaceWatch::Kind(kind)), "") << carName;
    EXPECT_TRUE(pilot->hasFinished()) << carName << "\n" << runner.report();
    EXPECT_FALSE(runner.getStats(0).stuck) << carName << "\n" << runner.report();
  }
}

INSTANTIATE_TEST_SUITE_P(Shipped, TrackRace, testing::ValuesIn(listDirectories(data + "/tracks")),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

// The start view of each track, drawn by skimmer_trackview, against the
// checksum recorded after looking at the picture.
TEST(ShippedContent, StartViewsMatchTheirGoldens) {
  std::ifstream golden(SKIMMER_GOLDEN_FILE);
  ASSERT_TRUE(golden);
  std::string line;
  int checked = 0;
  while (std::getline(golden, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string name, sum;
    words >> name >> sum;
    const std::string command = std::string(SKIMMER_TRACKVIEW) + " " + data + " " + name + " --check " + sum;
    EXPECT_EQ(std::system(command.c_str()), 0) << name;
    checked++;
  }
  EXPECT_EQ(checked, static_cast<int>(listDirectories(data + "/tracks").size()));
}

}  // namespace
