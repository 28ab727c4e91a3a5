// The championship mode on a host of its own: what it asks of the game
// (screens, the race to load, the race's end) is all it does to it, and the
// progress it saves is what a second one resumes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChampionshipPlay.h"
#include "Environment.h"
#include "GameFixture.h"
#include "Menu.h"
#include "TempDirectory.h"

namespace {

// Runs the championship mode with no game around it. ChampionshipPlay calls this host for what it
// needs: the answers come from fields the test sets beforehand, such as the car and the
// difficulty, and the requests are only written down, so no screen changes and no race loads. The
// one test puts two championship objects in turn on the same host and environment, and the second
// must find what the first saved.
class RecordingHost : public ChampionshipPlay::Host {
public:
  explicit RecordingHost(Environment* environment) : env(environment) {}

  Environment* env;
  std::vector<ChampionshipPlay::Screen> screens;
  // car is the host's answer when the mode asks for the chosen car. raceCar and raceTrack start
  // empty and are filled by chooseRace, so a match in the test proves that the mode asked for that
  // race.
  std::string car = "blade", raceCar, raceTrack;
  int difficulty = 2;
  int racesEnded = 0;

  Environment* getEnvironment() const override { return env; }
  void goToScreen(ChampionshipPlay::Screen screen) override { screens.push_back(screen); }
  const char* chosenCar() const override { return car.c_str(); }
  int difficultySetting() const override { return difficulty; }
  void chooseRace(const std::string& c, const std::string& t) override {
    raceCar = c;
    raceTrack = t;
  }
  bool raceSelfDriven() const override { return false; }
  bool keepRaceReplay() override { return false; }
  void endRace() override { racesEnded++; }
  std::string seatName(int seat) const override { return "seat" + std::to_string(seat); }
  Game::Surface::Pixel getEmphasisColor(Game::Surface*) const override { return 0xffff; }
  void renderTitle(Game::Surface*, const char*) override {}
};

std::vector<std::string> menuTexts(Menu* menu) {
  std::vector<std::string> texts;
  for (int i = 0; i < menu->getItemCount(); i++) texts.push_back(menu->getItem(i)->getText());
  return texts;
}

TEST(ChampionshipPlay, StartsSavesAndResumesThroughItsHost) {
  // Declared first and so destroyed last, after the fixture that is given its path.
  TempDirectory dir;
  GameTestData::Options options;
  options.tracks = {"east", "north"};
  options.directory = dir.path();
  GameFixture g(options);
  g.start();
  g.env()->setAiCount(1);

  RecordingHost host(g.env());
  ChampionshipPlay first(host, &g.host);
  first.open();
  ASSERT_EQ(host.screens, std::vector<ChampionshipPlay::Screen>{ChampionshipPlay::ChooseCar}) << "nothing saved";

  first.start();
  EXPECT_EQ(host.raceCar, "blade");
  EXPECT_EQ(host.raceTrack, "east");
  EXPECT_EQ(host.screens.back(), ChampionshipPlay::RaceLoading);
  EXPECT_EQ(first.current().car, "blade");
  EXPECT_EQ(first.current().difficulty, 2);
  EXPECT_EQ(first.current().aiCount, 1);
  EXPECT_EQ(first.current().tracks, (std::vector<std::string>{"east", "north"}));
  EXPECT_EQ(first.fieldNames().front(), "seat0");

  // A second one finds the progress the first saved, and offers to go on.
  host.screens.clear();
  // Emptied so that the "east" expected below can only come from the second object's Continue, not
  // be left over from the first one's start.
  host.raceTrack.clear();
  ChampionshipPlay second(host, &g.host);
  second.open();
  ASSERT_EQ(host.screens, std::vector<ChampionshipPlay::Screen>{ChampionshipPlay::Standings});
  EXPECT_EQ(second.current().seed, first.current().seed);
  second.enterStandings(false, false);
  // The count is not reset between the two objects, so 1 also says that the first one ended no
  // race.
  EXPECT_EQ(host.racesEnded, 1);
  Menu* menu = g.env()->getMenu();
  ASSERT_EQ(menuTexts(menu), (std::vector<std::string>{"Continue", "New Championship", "Main Menu"}));
  second.handleAction(Menu::Select, menu->getItem(0));
  EXPECT_EQ(host.raceTrack, "east");
  EXPECT_EQ(host.screens.back(), ChampionshipPlay::RaceLoading);
  // The host only recorded the screen Continue asked for, so the standings menu still has its
  // items and can serve the next choice.
  second.handleAction(Menu::Select, menu->getItem(1));
  EXPECT_EQ(host.screens.back(), ChampionshipPlay::ChooseCar);
  second.handleAction(Menu::GoBack, nullptr);
  EXPECT_EQ(host.screens.back(), ChampionshipPlay::MainMenu);
}

}  // namespace
