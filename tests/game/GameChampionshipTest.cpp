// The championship as a player meets it: chosen from the main menu, raced by
// the player's keys on short test tracks, its standings and podium reached
// by keys, and its progress carried from one game to the next.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "Car.h"
#include "CarRatings.h"
#include "Championship.h"
#include "ChampionshipPlay.h"
#include "GameFixture.h"
#include "ReadOnlyDirectory.h"
#include "ReplayRace.h"
#include "TagFile.h"
#include "TempDirectory.h"

namespace {

typedef GameEngine E;

const std::vector<std::string> FourTracks = {"east", "north", "south", "west"};

GameTestData::Options fourTracks(const std::string& directory) {
  GameTestData::Options options;
  options.tracks = FourTracks;
  options.directory = directory;
  return options;
}

// A new game from the main menu into a new championship with the first car
// and `computerCars` computer cars, up to its first race's intro.
void startChampionship(GameFixture& g, int computerCars) {
  g.start();
  g.env()->setAiCount(computerCars);
  g.chooseEntry(GameFixture::Championship);
  g.chooseEntry(0);
  g.frames(3);
}

// From the race intro: the race driven by the player's keys to the finish, the
// results confirmed (a record's name entry with them) and the standings shown.
void raceToStandings(GameFixture& g) {
  ASSERT_EQ(g.engine()->getState(), E::RaceIntroState);
  ASSERT_TRUE(g.driveToFinish());
  g.choose(E::KeyReturn);
  ASSERT_EQ(g.engine()->getState(), E::ChampionshipStandingsState);
  if (const char* dir = getenv("SKIMMER_SHOTS")) g.writeFrame(std::string(dir) + "/standings.png");
}

// Each car of the race under way as the player would know it: what the car
// does (its ratings) and how its driver drives.
std::vector<std::string> field(GameFixture& g) {
  std::vector<std::string> out;
  for (int i = 0; i < g.env()->getCars().getCount(); i++) {
    Car* car = g.env()->getCars().getItem(i);
    const CarRatings r = CarRatings::of(*car);
    const Car::Driver& d = car->driver;
    out.push_back(std::to_string(r.topSpeed) + "/" + std::to_string(r.pickUp) + "/" + std::to_string(r.turning) +
                  " " + std::to_string(d.holdsLine) + "/" + std::to_string(d.line) + "/" +
                  std::to_string(d.topSpeed) + "/" + std::to_string(d.reaction) + "/" + std::to_string(d.brakeReach));
  }
  return out;
}

// The standings screen's names are the cars the race had, slot by slot.
void expectNamesMatchTheField(GameFixture& g, const std::vector<std::string>& raced) {
  const std::vector<std::string> names = g.engine()->getChampionship().fieldNames();
  ASSERT_EQ(names.size(), raced.size());
  const std::vector<std::string> cars = {"arrow", "blade"};
  for (size_t i = 1; i < names.size(); i++) {
    // "Driver (car)": the car in the brackets.
    const size_t open = names[i].find('(');
    ASSERT_NE(open, std::string::npos) << names[i];
    const std::string car = names[i].substr(open + 1, names[i].find(')') - open - 1);
    const auto at = std::find(cars.begin(), cars.end(), car);
    ASSERT_NE(at, cars.end()) << names[i];
    const CarRatings r = CarRatings::of(*g.engine()->getAllCars().getItem(int(at - cars.begin())));
    EXPECT_EQ(raced[i].substr(0, raced[i].find(' ')),
              std::to_string(r.topSpeed) + "/" + std::to_string(r.pickUp) + "/" + std::to_string(r.turning))
        << "slot " << i;
  }
}

struct Standing {
  int points, lastPlace;
  bool operator==(const Standing&) const = default;
};

std::vector<Standing> standings(const Championship& c) {
  std::vector<Standing> out;
  for (const auto& d : c.drivers) out.push_back({d.points, d.lastPlace});
  return out;
}

}  // namespace

TEST(GameChampionship, InterruptedAfterRaceThreeItContinuesAtRaceFourWithTheSameStandings) {
  TempDirectory dir;
  ASSERT_TRUE(dir.isReady());
  Championship afterThree;
  std::vector<std::string> firstField;
  {
    GameFixture g(fourTracks(dir.path()));
    g.start();
    g.env()->setAiCount(2);
    g.chooseEntry(GameFixture::Championship);
    ASSERT_EQ(g.engine()->getState(), E::ChooseCarState) << "nothing saved yet: the car choice";
    g.chooseEntry(1);  // "blade"; no track choice follows
    g.frames(3);
    for (int race = 0; race < 3; race++) {
      SCOPED_TRACE("race " + std::to_string(race + 1));
      ASSERT_STREQ(g.engine()->getChoices().track, FourTracks[size_t(race)].c_str());
      if (race == 0) {
        firstField = field(g);
        ASSERT_EQ(firstField.size(), 3u);
      } else {
        EXPECT_EQ(field(g), firstField) << "the same cars and drivers in every race";
      }
      // The race's record holds the field's difficulty, which its replay seats.
      EXPECT_EQ(g.engine()->getRace().record.difficulty, g.engine()->getChampionship().current().difficulty);
      // The settings change between races; the championship keeps its own.
      g.env()->setAiCount(race + 3);
      probe(g.engine()).choices().difficulty = (race + 2) % Car::DifficultyCount;
      raceToStandings(g);
      EXPECT_EQ(g.engine()->getChampionship().current().racesRun, race + 1);
      EXPECT_EQ(g.engine()->getChampionship().current().drivers[0].lastPlace, g.engine()->getRace().result.rank)
          << "the player scores the place the results showed";
      if (race < 2) {
        g.chooseEntry(0);  // "Next Race"
        g.frames(3);
      }
    }
    afterThree = g.engine()->getChampionship().current();
    int total = 0;
    std::vector<int> places;
    for (const auto& d : afterThree.drivers) {
      total += d.points;
      places.push_back(d.lastPlace);
    }
    EXPECT_EQ(total, 3 * (10 + 8 + 6)) << "every race gives out the points of places 1 to 3";
    std::sort(places.begin(), places.end());
    EXPECT_EQ(places, (std::vector<int>{1, 2, 3}));
    expectNamesMatchTheField(g, firstField);
    g.chooseEntry(1);  // "Main Menu": the game is left here
    ASSERT_EQ(g.engine()->getState(), E::MainMenuState);
  }
  {
    GameFixture g(fourTracks(dir.path()));
    g.start();
    g.chooseEntry(GameFixture::Championship);
    ASSERT_EQ(g.engine()->getState(), E::ChampionshipStandingsState) << "the saved championship is offered";
    const Championship& resumed = g.engine()->getChampionship().current();
    EXPECT_EQ(resumed.racesRun, 3);
    EXPECT_EQ(standings(resumed), standings(afterThree));
    EXPECT_EQ(resumed.standings(), afterThree.standings());
    g.chooseEntry(0);  // "Continue"
    g.frames(3);
    ASSERT_EQ(g.engine()->getState(), E::RaceIntroState);
    EXPECT_STREQ(g.engine()->getChoices().track, "west");
    EXPECT_STREQ(g.engine()->getChoices().car, "blade");
    EXPECT_EQ(field(g), firstField) << "the same field after the break";
    raceToStandings(g);
    EXPECT_TRUE(g.engine()->getChampionship().current().finished());
    g.chooseEntry(0);  // "Podium"
    ASSERT_EQ(g.engine()->getState(), E::ChampionshipPodiumState);
    const Championship& done = g.engine()->getChampionship().current();
    const Championship::Best& best = g.engine()->getChampionship().best().byDifficulty[done.difficulty];
    EXPECT_EQ(best.place, done.standingOf(0)) << "the first result is the best so far";
    EXPECT_EQ(best.points, done.drivers[0].points);
    g.choose(E::KeyReturn);
    ASSERT_EQ(g.engine()->getState(), E::MainMenuState);
    g.chooseEntry(GameFixture::Championship);
    EXPECT_EQ(g.engine()->getState(), E::ChooseCarState) << "a finished championship is not offered again";
  }
}

// A race of the championship that the computer drove (R from the countdown)
// scores its place, but the championship gives no best result: none is kept
// or saved, even after a break between the races.
TEST(GameChampionship, ASelfDrivenRaceLeavesNoBestResult) {
  TempDirectory dir;
  ASSERT_TRUE(dir.isReady());
  {
    GameFixture g(fourTracks(dir.path()));
    g.data.write("tracks/championship.txt", {'s', 'o', 'u', 't', 'h', '\n', 'e', 'a', 's', 't'});
    startChampionship(g, 1);
    ASSERT_TRUE(g.selfDriveToFinish());
    EXPECT_TRUE(g.engine()->getRace().result.selfDriven);
    g.choose(E::KeyReturn);
    ASSERT_EQ(g.engine()->getState(), E::ChampionshipStandingsState);
    EXPECT_EQ(g.engine()->getChampionship().current().racesRun, 1);
    EXPECT_GT(g.engine()->getChampionship().current().drivers[0].lastPlace, 0) << "the race counts";
    EXPECT_TRUE(g.engine()->getChampionship().current().selfDriven);
    g.chooseEntry(1);  // "Main Menu"
  }
  GameFixture g(fourTracks(dir.path()));
  g.start();
  g.chooseEntry(GameFixture::Championship);
  ASSERT_EQ(g.engine()->getState(), E::ChampionshipStandingsState);
  EXPECT_TRUE(g.engine()->getChampionship().current().selfDriven) << "kept over the break";
  g.chooseEntry(0);  // "Continue"
  g.frames(3);
  raceToStandings(g);
  EXPECT_FALSE(g.engine()->getRace().result.selfDriven) << "the player drove the last race";
  ASSERT_TRUE(g.engine()->getChampionship().current().finished());
  g.chooseEntry(0);  // "Podium"
  ASSERT_EQ(g.engine()->getState(), E::ChampionshipPodiumState);
  const Championship& done = g.engine()->getChampionship().current();
  EXPECT_EQ(g.engine()->getChampionship().best().byDifficulty[done.difficulty].place, 0);
  EXPECT_FALSE(g.data.exists(Championship::BestFile));
}

TEST(GameChampionship, DamagedProgressStartsANewChampionship) {
  const std::vector<std::vector<unsigned char>> damaged = {
      {'T', 'A', 'G', '1', 9, 0},
      {'g', 'a', 'r', 'b', 'a', 'g', 'e'},
      {},
  };
  for (const auto& bytes : damaged) {
    GameFixture g(fourTracks(""));
    g.data.write("championship.tag", bytes);
    g.start();
    g.chooseEntry(GameFixture::Championship);
    EXPECT_EQ(g.engine()->getState(), E::ChooseCarState);
  }
  // A good file cut short by one byte.
  TempDirectory dir;
  {
    GameFixture g(fourTracks(dir.path()));
    startChampionship(g, 0);
    ASSERT_EQ(g.engine()->getState(), E::RaceIntroState);
  }
  GameFixture g(fourTracks(dir.path()));
  std::vector<unsigned char> bytes = g.data.read("championship.tag");
  ASSERT_GT(bytes.size(), 8u) << "the championship is saved from its start";
  bytes.pop_back();
  g.data.write("championship.tag", bytes);
  g.start();
  g.chooseEntry(GameFixture::Championship);
  EXPECT_EQ(g.engine()->getState(), E::ChooseCarState);
}

TEST(GameChampionship, ProgressOverCarsOrTracksNoLongerInstalledStartsANewChampionship) {
  const struct {
    const char* what;
    std::string car;
    std::vector<std::string> tracks;
    bool offered;
  } cases[] = {
      {"all there", "arrow", {"east", "west"}, true},
      {"a track gone", "arrow", {"east", "gone"}, false},
      {"the car gone", "rocket", {"east", "west"}, false},
      // A car of the player's own, from its source, is there as long as that is.
      {"an add-on car", "Rocket", {"east", "west"}, true},
  };
  const std::string rocket = "length 0.13\npaint #30c040\nprofile 2147483647 20 54\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GameFixture g(fourTracks(""));
    g.data.write("cars/Rocket.car", std::vector<unsigned char>(rocket.begin(), rocket.end()));
    Championship saved;
    saved.begin(7u, 1, 1, c.car, c.tracks);
    {
      const std::vector<unsigned char> bytes = saved.encode();
      WriteTagFile file(g.data.file("championship.tag").c_str());
      ASSERT_TRUE(file.writeTag(0, bytes.data(), unsigned(bytes.size()), 0) && file.commit());
    }
    g.start();
    g.chooseEntry(GameFixture::Championship);
    EXPECT_EQ(g.engine()->getState(), c.offered ? E::ChampionshipStandingsState : E::ChooseCarState);
  }
}

TEST(GameChampionship, NewChampionshipOverASavedOne) {
  TempDirectory dir;
  {
    GameFixture g(fourTracks(dir.path()));
    startChampionship(g, 1);
    raceToStandings(g);
  }
  GameFixture g(fourTracks(dir.path()));
  g.start();
  g.chooseEntry(GameFixture::Championship);
  ASSERT_EQ(g.engine()->getState(), E::ChampionshipStandingsState);
  EXPECT_EQ(g.engine()->getChampionship().current().racesRun, 1);
  g.chooseEntry(1);  // "New Championship"
  ASSERT_EQ(g.engine()->getState(), E::ChooseCarState);
  g.chooseEntry(1);
  g.frames(3);
  ASSERT_EQ(g.engine()->getState(), E::RaceIntroState);
  EXPECT_STREQ(g.engine()->getChoices().track, "east");
  EXPECT_EQ(g.engine()->getChampionship().current().racesRun, 0);
  Championship saved;
  ASSERT_TRUE(saved.load(g.data.file("championship.tag").c_str()));
  EXPECT_EQ(saved.racesRun, 0) << "the new one replaced the old on disk";
  EXPECT_EQ(saved.car, "blade");
}

TEST(GameChampionship, TheListFileChoosesTheTracks) {
  GameFixture g(fourTracks(""));
  g.data.write("tracks/championship.txt", {'s', 'o', 'u', 't', 'h', '\n', 'n', 'o', 'n', 'e', '\n', 'e', 'a', 's', 't'});
  startChampionship(g, 0);
  EXPECT_EQ(g.engine()->getChampionship().current().tracks, (std::vector<std::string>{"south", "east"}));
  EXPECT_STREQ(g.engine()->getChoices().track, "south");
}

TEST(GameChampionship, LeavingARaceKeepsItsPlaceInTheChampionship) {
  GameFixture g(fourTracks(""));
  startChampionship(g, 1);
  g.choose(E::KeyReturn);  // the countdown
  g.frames(300);
  g.choose(E::KeyEscape);
  ASSERT_EQ(g.engine()->getState(), E::RaceMenuState);
  g.chooseEntry(3);  // "Main Menu"
  ASSERT_EQ(g.engine()->getState(), E::MainMenuState);
  g.chooseEntry(GameFixture::Championship);
  ASSERT_EQ(g.engine()->getState(), E::ChampionshipStandingsState);
  EXPECT_EQ(g.engine()->getChampionship().current().racesRun, 0);
  g.chooseEntry(0);  // "Continue": the same race again
  g.frames(3);
  EXPECT_STREQ(g.engine()->getChoices().track, "east");
}

TEST(GameChampionship, AFailedSaveSaysSoKeepsTheOldFileAndTheGameGoesOn) {
  GameTestData::Options options = fourTracks("");
  options.music = false;
  GameFixture g(options);
  const std::vector<unsigned char> old = {'T', 'A', 'G', '1'};
  g.data.write("championship.tag", old);
  g.start();
  g.env()->setAiCount(1);
  g.chooseEntry(GameFixture::Championship);
  ASSERT_EQ(g.engine()->getState(), E::ChooseCarState);
  testing::internal::CaptureStderr();
  {
    ReadOnlyDirectory readOnly(g.data.path);
    ASSERT_TRUE(readOnly.active());
    g.chooseEntry(0);  // the championship starts, and is saved at once
    g.frames(3);
  }
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("Championship not saved: no permission"), std::string::npos) << errors;
  const char* line = g.env()->getSaveFailure();
  ASSERT_NE(line, nullptr);
  EXPECT_STREQ(line, "Championship not saved: no permission");
  EXPECT_EQ(g.data.read("championship.tag"), old) << "the old file stays whole";
  EXPECT_EQ(g.engine()->getState(), E::RaceIntroState) << "the championship goes on";
  EXPECT_EQ(g.host.exitCount, 0);
}

namespace {

// The standings after a race offer its replay: watched to its end it leaves
// every car as the race did, and Escape comes back to the same standings.
TEST(GameChampionship, TheStandingsOfferTheLastRaceAsAReplay) {
  GameFixture g(fourTracks(""));
  startChampionship(g, 1);
  raceToStandings(g);
  const Championship before = g.engine()->getChampionship().current();
  Menu* menu = g.env()->getMenu();
  ASSERT_EQ(menu->getItemCount(), 3);
  EXPECT_STREQ(menu->getItem(2)->getText(), "Watch Replay");
  const uint32_t steps = g.engine()->getRace().step;

  g.chooseEntry(2);  // "Watch Replay"
  ASSERT_EQ(g.engine()->getState(), E::ReplayState);
  ASSERT_NE(g.engine()->getReplayViewer().race(), nullptr);
  for (int i = 0; i < 600 * 1000 / 16 && !g.engine()->getReplayViewer().race()->atEnd(); i++) g.frames(1);
  ASSERT_TRUE(g.engine()->getReplayViewer().race()->atEnd());
  EXPECT_EQ(g.engine()->getReplayViewer().race()->getStep(), steps);
  // The race's player finished it in the replay too, with the time it had.
  EXPECT_TRUE(g.env()->getCars().getItem(0)->hasFinished());

  g.choose(E::KeyEscape);
  ASSERT_EQ(g.engine()->getState(), E::ChampionshipStandingsState);
  EXPECT_EQ(g.engine()->getChampionship().current().standings(), before.standings());
  ASSERT_EQ(menu->getItemCount(), 3);  // and its replay still there
  g.chooseEntry(0);  // "Next Race"
  g.frames(3);
  EXPECT_EQ(g.engine()->getState(), E::RaceIntroState);
  EXPECT_STREQ(g.engine()->getChoices().track, "north");
}

}  // namespace

TEST(GameChampionship, PlacesReadAsOrdinalsAndAnythingElseAsADash) {
  const struct {
    int place;
    const char* text;
  } cases[] = {{1, "1st"}, {2, "2nd"}, {3, "3rd"}, {4, "4th"}, {11, "11th"}, {16, "16th"},
               {0, "-"},   {-1, "-"},  {17, "-"},  {1000, "-"}};
  for (const auto& c : cases) EXPECT_STREQ(ChampionshipPlay::ordinal(c.place), c.text) << c.place;
}
