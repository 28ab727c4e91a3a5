// The replay viewer on a host of its own: the race menu's entries once the
// race has run, watching takes the race's record and holds its pause, and a
// record no game could read back (longer than a replay may be) is not saved.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Environment.h"
#include "GameFixture.h"
#include "Menu.h"
#include "ReplayViewer.h"

namespace {

// Drives the replay viewer through its menu entries, with a fake host in place of the race. The
// host hands out one fixed record, logs the screens asked of it and keeps the pause as a plain
// number. Both tests start a fixture, clear the environment's menu, let the viewer add its entries
// and pass one back to handleMenuItem. The outcome is then read from the host, the viewer or the
// saved file.
class RecordingHost : public ReplayViewer::Host {
public:
  explicit RecordingHost(Environment* environment) : env(environment) {
    record.track = "oval";
    record.cars = {"arrow"};
    record.carChecks = {0};
    record.steps = 1;
  }

  Environment* env;
  Replay record;
  bool hasRun = false;
  int pause = 1234;
  std::vector<ReplayViewer::Screen> screens;

  Environment* getEnvironment() const override { return env; }
  void replayScreen(ReplayViewer::Screen screen) override { screens.push_back(screen); }
  bool raceHasRun() const override { return hasRun; }
  Replay raceReplay() const override { return record; }
  // Hands the pause over and leaves zero: the first call returns 1234, a second one 0 unless
  // resumeRacePause has put a value back.
  int holdRacePause() override {
    const int held = pause;
    pause = 0;
    return held;
  }
  void resumeRacePause(int ms) override { pause = ms; }
  void watchedTrackLoaded(const std::string&) override {}
  void makeField(const std::vector<std::string>&) override {}
  void renderReplayView(Game::Surface*, Car*) override {}
  std::string seatName(int seat) const override { return "seat" + std::to_string(seat); }
  Game::Surface::Pixel getEmphasisColor(Game::Surface*) const override { return 0xffff; }
};

TEST(ReplayViewer, TheRaceMenuOffersTheRaceOnceItHasRunAndWatchingHoldsItsPause) {
  GameFixture g;
  g.start();
  RecordingHost host(g.env());
  ReplayViewer viewer(host, &g.host);
  Menu* menu = g.env()->getMenu();
  menu->clear();
  viewer.addMenuItems(menu);
  EXPECT_EQ(menu->getItemCount(), 0) << "nothing run, nothing to watch";

  host.hasRun = true;
  // The menu is not cleared again, so the count of 2 also relies on the first call having added
  // nothing.
  viewer.addMenuItems(menu);
  ASSERT_EQ(menu->getItemCount(), 2);
  EXPECT_STREQ(menu->getItem(0)->getText(), "Watch Replay");
  EXPECT_STREQ(menu->getItem(1)->getText(), "Save Replay");

  // An entry the viewer did not add must be declined without a screen change.
  MenuItem other("Continue");
  EXPECT_FALSE(viewer.handleMenuItem(&other));
  EXPECT_TRUE(host.screens.empty());

  EXPECT_TRUE(viewer.handleMenuItem(menu->getItem(0)));
  EXPECT_EQ(host.screens, std::vector<ReplayViewer::Screen>{ReplayViewer::Watching});
  EXPECT_EQ(viewer.record().track, "oval");
  EXPECT_EQ(host.pause, 0) << "the race holds no pause while it is watched";
}

TEST(ReplayViewer, ARecordLongerThanAReplayMayBeIsNotSaved) {
  const struct {
    uint32_t steps;
    // The limit is inclusive: MaxSteps itself is saved, one step more is not.
    bool saved;
  } cases[] = {{1, true}, {Replay::MaxSteps, true}, {Replay::MaxSteps + 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE("steps " + std::to_string(c.steps));
    GameFixture g;
    g.start();
    RecordingHost host(g.env());
    host.hasRun = true;
    host.record.steps = c.steps;
    ReplayViewer viewer(host, &g.host);
    Menu* menu = g.env()->getMenu();
    menu->clear();
    viewer.addMenuItems(menu);
    testing::internal::CaptureStderr();
    // The entry counts as handled even when the record is refused; the refusal shows in the
    // message on stderr and the absent file.
    EXPECT_TRUE(viewer.handleMenuItem(menu->getItem(1)));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(g.data.exists("replay-oval-001.tag"), c.saved);
    EXPECT_EQ(said.find("Replay not saved") != std::string::npos, !c.saved) << said;
    EXPECT_TRUE(host.screens.empty()) << "saving stays in the race menu";
  }
}

}  // namespace
