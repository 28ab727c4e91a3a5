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
#include "ScriptedPilot.h"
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
      // six like cars, seed 1) wherever it started. Skyjump's strip, too,
      // covers only the middle eight of its eighteen cells: two Mantas of
      // one field (seed 2) set best laps 10.3 % apart.
      const int64_t spread = GetParam() == "Smelter" || GetParam() == "Skyjump" ? 115 : 110;
      for (const auto& [name, range] : bestByCar)
        EXPECT_LE(int64_t(range.second) * 100, int64_t(range.first) * spread)
            << race << " " << name << " best laps " << range.first << " to " << range.second;
    }
  }
}

// The options of a race on a shipped track: the rest are the tool's defaults.
RaceRunner::Options shippedRace(const std::string& track) {
  RaceRunner::Options options;
  options.dataDirectory = data;
  options.track = track;
  return options;
}

// One race of the scripted pilot in the first car against seven computer
// cars (seed 1), watched step by step until the pilot finishes, is wrecked or
// the race runs out of time.
struct PilotRun {
  bool finished = false;
  int64_t wreckedAt = -1;  // the step at which its energy ran out; -1 never
  int raceTime = -1;
  bool stuck = false;
  std::string faults;  // what the watch saw: a car too far in a step, off the map or the road, a gate uncounted
  std::string report;
};

PilotRun runPilot(const std::string& track, const std::string& car, ScriptedPilot::Style style) {
  RaceRunner::Options options = shippedRace(track);
  options.seed = 1;
  options.pilot = true;
  options.pilotStyle = style;
  options.firstCar = car;
  RaceRunner runner(options);
  PilotRun run;
  std::string error;
  EXPECT_TRUE(runner.setUp(error)) << error;
  if (!error.empty()) return run;
  Car* pilot = runner.getCar(0);
  RaceWatch watch(runner);
  while (!pilot->hasFinished() && run.wreckedAt < 0 && runner.getStep() < runner.getStepLimit()) {
    runner.step();
    watch.look();
    if (pilot->getEnergy() == 0) run.wreckedAt = runner.getStep();
  }
  for (int kind = 0; kind < RaceWatch::KindCount; kind++) run.faults += watch.report(RaceWatch::Kind(kind));
  run.finished = pilot->hasFinished();
  run.raceTime = run.finished ? pilot->getRaceTime() : -1;
  run.stuck = runner.getStats(0).stuck;
  run.report = runner.report();
  return run;
}

// A pilot's result as the tables print it: the race time in seconds, or how
// the race ended.
std::string shown(const PilotRun& run) {
  if (run.wreckedAt >= 0) return "wreck";
  if (!run.finished) return "dnf";
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", run.raceTime / 1000.0);
  return text;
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
    const PilotRun run = runPilot(GetParam(), carName, ScriptedPilot::Careful);
    EXPECT_EQ(run.wreckedAt, -1) << carName << " wrecked\n" << run.report;
    EXPECT_EQ(run.faults, "") << carName;
    EXPECT_TRUE(run.finished) << carName << "\n" << run.report;
    EXPECT_FALSE(run.stuck) << carName << "\n" << run.report;
  }
}

// A newcomer's line, full thrust and steering towards the road ahead every
// 1/8 s, touches the walls in the corners: it still finishes the race in
// all the cars but one on every track, without passing a gate uncounted.
// Its result in every car is printed.
TEST_P(TrackRace, TheNewcomerFinishesInAllCarsButOne) {
  const std::vector<std::string> cars = listDirectories(data + "/cars");
  size_t finished = 0;
  std::string results = GetParam() + ", the newcomer:";
  for (const std::string& car : cars) {
    const PilotRun run = runPilot(GetParam(), car, ScriptedPilot::Newcomer);
    finished += run.finished;
    results += " " + car + " " + shown(run);
    EXPECT_EQ(run.faults, "") << car;
  }
  std::printf("%s\n", results.c_str());
  EXPECT_GE(finished + 1, cars.size()) << results;
}

// Each difficulty is faster than the one below it, by a margin a player
// feels: over three fields of eight (seeds 1 to 3), the field's average race
// time at Normal is at least 2 % below Easy's (three to six seconds a race)
// and the winner's at least 1 %, and Hard's as much below Normal's.
TEST_P(TrackRace, EachDifficultyIsFasterThanTheOneBelow) {
  constexpr int64_t WinnerMargin = 1, FieldMargin = 2;  // percent
  const uint32_t seeds = raceSubset ? 1u : 3u;
  int64_t winner[Car::DifficultyCount] = {}, field[Car::DifficultyCount] = {};
  for (int difficulty = Car::Easy; difficulty < Car::DifficultyCount; difficulty++) {
    for (uint32_t seed = 1; seed <= seeds; seed++) {
      RaceRunner::Options options = shippedRace(GetParam());
      options.seed = seed;
      options.difficulty = difficulty;
      RaceRunner runner(options);
      std::string error;
      ASSERT_TRUE(runner.setUp(error)) << error;
      ASSERT_TRUE(runner.run()) << Car::difficultyName(difficulty) << " seed " << seed << "\n" << runner.report();
      int best = INT_MAX;
      for (int i = 0; i < runner.getCarCount(); i++) {
        best = std::min(best, runner.getCar(i)->getRaceTime());
        field[difficulty] += runner.getCar(i)->getRaceTime();
      }
      winner[difficulty] += best;
    }
    field[difficulty] /= 8;
  }
  // The figures, for the README: race times summed over the seeds, in s.
  std::printf("%s, winners/fields: Easy %.1f/%.1f Normal %.1f/%.1f Hard %.1f/%.1f\n", GetParam().c_str(),
              winner[Car::Easy] / 1000.0, field[Car::Easy] / 1000.0, winner[Car::Normal] / 1000.0,
              field[Car::Normal] / 1000.0, winner[Car::Hard] / 1000.0, field[Car::Hard] / 1000.0);
  for (int harder = Car::Normal; harder < Car::DifficultyCount; harder++) {
    const std::string pair = std::string(Car::difficultyName(harder)) + " against " + Car::difficultyName(harder - 1);
    EXPECT_LE(winner[harder] * 100, winner[harder - 1] * (100 - WinnerMargin))
        << pair << ": winners' race times " << winner[harder] << " and " << winner[harder - 1] << " ms";
    EXPECT_LE(field[harder] * 100, field[harder - 1] * (100 - FieldMargin))
        << pair << ": fields' race times " << field[harder] << " and " << field[harder - 1] << " ms";
  }
}

INSTANTIATE_TEST_SUITE_P(Shipped, TrackRace, testing::ValuesIn(listDirectories(data + "/tracks")),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

// A careless line, full thrust along the edge of the road, scrapes the wall
// for seconds on end: in every car it is wrecked on most shipped tracks
// (only the widest roads leave it room).
TEST(ShippedContent, TheCarelessPilotIsWreckedOnMostTracks) {
  const std::vector<std::string> tracks = listDirectories(data + "/tracks");
  for (const std::string& car : listDirectories(data + "/cars")) {
    size_t wrecked = 0;
    std::string results = car + ", the careless pilot:";
    for (const std::string& track : tracks) {
      const PilotRun run = runPilot(track, car, ScriptedPilot::Careless);
      wrecked += run.wreckedAt >= 0;
      results += " " + track + " " + shown(run);
    }
    std::printf("%s\n", results.c_str());
    EXPECT_GT(wrecked * 2, tracks.size()) << results;
  }
}

// Every car alone on every shipped track with one driver, the same in every
// car (seed 0's), at every difficulty and with the plain driver: no car is
// the fastest on more than half of the tracks, and with the plain driver
// (which drives every car flat out) every car is the fastest somewhere. The
// table of race times is printed; the cars' README keeps it.
TEST(ShippedContent, NoCarIsFastestEverywhere) {
  const std::vector<std::string> cars = listDirectories(data + "/cars");
  const std::vector<std::string> tracks = listDirectories(data + "/tracks");
  const int drivers[] = {-1, Car::Easy, Car::Normal, Car::Hard};
  for (int driver : drivers) {
    if (raceSubset && driver != -1) continue;
    const std::string name = driver < 0 ? "plain" : Car::difficultyName(driver);
    std::map<std::string, size_t> wins;
    std::string table = name + " driver, race time in s:\n";
    for (const std::string& track : tracks) {
      std::string fastest;
      int best = INT_MAX;
      table += track + ":";
      for (const std::string& car : cars) {
        RaceRunner::Options options = shippedRace(track);
        options.cars = 1;
        options.firstCar = car;
        options.difficulty = driver;
        RaceRunner runner(options);
        std::string error;
        ASSERT_TRUE(runner.setUp(error)) << error;
        EXPECT_TRUE(runner.run()) << name << " " << track << " " << car << "\n" << runner.report();
        const int time = runner.getCar(0)->getRaceTime();
        char figure[32];
        std::snprintf(figure, sizeof figure, " %s %.1f", car.c_str(), time / 1000.0);
        table += figure;
        if (time > 0 && time < best) {
          best = time;
          fastest = car;
        }
      }
      table += " (" + fastest + ")\n";
      wins[fastest]++;
    }
    std::printf("%s", table.c_str());
    for (const std::string& car : cars) {
      EXPECT_LE(wins[car] * 2, tracks.size()) << name << ": " << car << " is the fastest on " << wins[car] << "\n" << table;
      if (driver < 0) {
        EXPECT_GE(wins[car], 1u) << name << ": " << car << " is the fastest nowhere\n" << table;
      }
    }
  }
}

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
