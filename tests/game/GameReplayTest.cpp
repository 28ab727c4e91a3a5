// Replays as the player meets them: a whole race played by keys (with a
// pause in the race menu and the car handed to the computer), then watched
// again from the race menu, saved, run by the race tool and opened at start.
// The watched race must end exactly where the race did: every car's state
// and every lap and race time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Car.h"
#include "GameFixture.h"
#include "RaceRunner.h"
#include "RaceTool.h"
#include "Replay.h"
#include "ReplayRace.h"
#include "TagFile.h"

namespace {

typedef GameEngine E;

// The race menu's entries, in their order.
enum RaceMenuEntry { Continue = 0, Restart, RaceSettings, MainMenu, WatchReplay, SaveReplay };

// The times as the cars hold them (a running race's clock is read live).
struct CarTimes {
  int bestLap, raceTime, rank, laps;
  bool operator==(const CarTimes&) const = default;
};

std::vector<CarTimes> times(GameFixture& g) {
  std::vector<CarTimes> out;
  Set<Car*>& cars = g.env()->getCars();
  for (int i = 0; i < cars.getCount(); i++) {
    Car* c = cars.getItem(i);
    out.push_back({c->bestLapTime, c->raceTime, c->getPosition(), c->lapCount});
  }
  return out;
}

uint64_t raceHash(GameFixture& g) {
  return ReplayRace::stateHash(g.env()->getCars(), g.engine()->getRace().step);
}

GameTestData::Options threeCars() {
  GameTestData::Options options;
  options.cars = {"arrow", "blade", "comet"};
  return options;
}

// From the main menu: a race of `cars` cars on the first track, thrust and a
// turn by hand, a pause in the race menu, then the car handed to the
// computer until it has finished; ends in the race menu after the results.
void playRace(GameFixture& g, int cars) {
  g.env()->setAiCount(cars - 1);
  g.startRace(1, 0);
  g.choose(E::KeyReturn);  // the countdown
  g.press(E::KeyA);
  g.frames(200);
  g.press(E::KeyRight);
  g.frames(25);
  g.release(E::KeyRight);
  g.frames(80);
  g.host.pressAndReleaseKey(E::KeyEscape);
  g.frames(90);  // a pause of well over a second
  ASSERT_EQ(g.engine()->getState(), E::RaceMenuState);
  g.chooseEntry(Continue);
  ASSERT_EQ(g.engine()->getState(), E::RaceState);
  g.frames(40);
  g.host.pressAndReleaseKey(E::KeyR);
  g.frames(1);
  ASSERT_TRUE(g.env()->getCars().getItem(0)->aiEnabled);
  for (int i = 0; i < 600 * 1000 / 16 && g.engine()->getState() != E::RaceOutroState; i++) g.frames(1);
  ASSERT_EQ(g.engine()->getState(), E::RaceOutroState) << "the player's car never finished";
  g.frames(60);  // the others race on behind the results
  g.choose(E::KeyReturn);
  ASSERT_EQ(g.engine()->getState(), E::RaceMenuState);
}

// Frames until the viewer has played the whole record.
void watchToEnd(GameFixture& g) {
  for (int i = 0; i < 600 * 1000 / 16 && !g.engine()->getReplayViewer().race()->atEnd(); i++) g.frames(1);
  ASSERT_TRUE(g.engine()->getReplayViewer().race()->atEnd());
}

TEST(GameReplay, WatchedRaceEndsWithTheRaceOwnStateAndTimes) {
  GameFixture g(threeCars());
  g.start();
  playRace(g, 8);
  if (HasFatalFailure()) return;
  GameEngine* e = g.engine();
  const uint32_t steps = e->getRace().step;
  const uint64_t hash = raceHash(g);
  const std::vector<CarTimes> raced = times(g);
  ASSERT_EQ(raced.size(), 8u);
  EXPECT_FALSE(e->getRace().record.pauses.empty()) << "the pause was not recorded";

  g.chooseEntry(WatchReplay);
  ASSERT_EQ(e->getState(), E::ReplayState);
  // The watched race starts again from the grid.
  EXPECT_LT(e->getReplayViewer().race()->getStep(), 64u);
  EXPECT_EQ(g.env()->getCars().getItem(0)->getLapCount(), 0);
  g.host.pressAndReleaseKey(E::KeyUp);
  g.host.pressAndReleaseKey(E::KeyUp);
  g.frames(1);
  EXPECT_EQ(e->getReplayViewer().speed(), 4);
  watchToEnd(g);
  EXPECT_EQ(e->getReplayViewer().race()->getStep(), steps);
  EXPECT_EQ(ReplayRace::stateHash(g.env()->getCars(), steps), hash);
  EXPECT_EQ(times(g), raced);

  // Back in the race menu the race stands where it stood, on the host's clock.
  g.choose(E::KeyEscape);
  ASSERT_EQ(e->getState(), E::RaceMenuState);
  EXPECT_EQ(raceHash(g), hash);
  EXPECT_EQ(times(g), raced);
  EXPECT_EQ(unsigned(g.env()->getTimeInMs()), Environment::timeInMs(g.host.getTickCount(), 1000));

  // Saved, the race tool runs it to the same state.
  g.chooseEntry(SaveReplay);
  ASSERT_TRUE(g.data.exists("replay-oval-001.tag"));
  g.choose(E::KeyReturn);  // the entry is still selected
  EXPECT_TRUE(g.data.exists("replay-oval-002.tag")) << "a second save must not replace the first";
  RaceRunner::Options options;
  options.dataDirectory = g.data.path;
  options.replay = g.data.file("replay-oval-001.tag");
  RaceRunner runner(options);
  std::string error;
  ASSERT_TRUE(runner.setUp(error)) << error;
  EXPECT_TRUE(runner.run());
  EXPECT_EQ(runner.getStep(), int64_t(steps));
  EXPECT_EQ(runner.stateHash(), hash);

  // The tool itself: its report ends in the same hash, with status 0.
  char expected[64];
  snprintf(expected, sizeof expected, "steps %u state-hash %016llx\n", steps, (unsigned long long)hash);
  std::string out;
  EXPECT_EQ(runRaceTool("--data '" + g.data.path + "' --replay '" + options.replay + "'", out), 0) << out;
  EXPECT_NE(out.find(expected), std::string::npos) << out;
  printf("replay: %u steps, file %zu bytes, hash %016llx\n", steps, g.data.read("replay-oval-001.tag").size(),
         (unsigned long long)hash);
}

TEST(GameReplay, ViewerKeysPauseStepChangeSpeedCameraAndJumpBack) {
  GameFixture g(threeCars());
  g.start();
  playRace(g, 4);
  if (HasFatalFailure()) return;
  GameEngine* e = g.engine();
  g.chooseEntry(WatchReplay);
  ASSERT_EQ(e->getState(), E::ReplayState);
  ReplayRace* race = e->getReplayViewer().race();

  // Speeds: each key press one step along 1/4x .. 4x, stopping at the ends.
  struct SpeedCase {
    int key, presses, speed;
  } speeds[] = {{E::KeyDown, 1, 1}, {E::KeyDown, 5, 0}, {E::KeyUp, 2, 2}, {E::KeyUp, 7, 4}, {E::KeyDown, 2, 2}};
  for (const SpeedCase& c : speeds) {
    for (int i = 0; i < c.presses; i++) g.host.pressAndReleaseKey(c.key);
    g.frames(1);
    EXPECT_EQ(e->getReplayViewer().speed(), c.speed);
  }
  // Real time runs two steps a frame at this frame rate; a quarter half a step.
  struct PaceCase {
    int speed;
    uint32_t stepsIn100Frames;
  } paces[] = {{0, 50}, {2, 200}, {4, 800}};
  for (const PaceCase& c : paces) {
    g.replaySpeed(c.speed);
    const uint32_t from = race->getStep();
    g.frames(100);
    EXPECT_NEAR(double(race->getStep() - from), double(c.stepsIn100Frames), c.stepsIn100Frames / 10.0 + 2)
        << "speed " << c.speed;
  }
  g.replaySpeed(2);

  // Return pauses; A steps one step at a time while paused.
  g.host.pressAndReleaseKey(E::KeyReturn);
  g.frames(1);
  const uint32_t paused = race->getStep();
  g.frames(30);
  EXPECT_EQ(race->getStep(), paused);
  for (int i = 0; i < 3; i++) g.host.pressAndReleaseKey(E::KeyA);
  g.frames(1);
  EXPECT_EQ(race->getStep(), paused + 3);

  // Z jumps back five seconds; stepping forward again reaches the same race.
  const uint32_t at = race->getStep();
  const uint64_t before = ReplayRace::stateHash(g.env()->getCars(), at);
  g.host.pressAndReleaseKey(E::KeyZ);
  g.frames(1);
  race = e->getReplayViewer().race();
  ASSERT_EQ(race->getStep(), at - 640);
  EXPECT_TRUE(e->getReplayViewer().paused());
  for (uint32_t i = 0; i < 640; i++) g.host.pressAndReleaseKey(E::KeyA);
  g.frames(1);
  EXPECT_EQ(race->getStep(), at);
  EXPECT_EQ(ReplayRace::stateHash(g.env()->getCars(), at), before);

  // Left and Right go round the field.
  struct CameraCase {
    int key, camera;
  } cameras[] = {{E::KeyLeft, 3}, {E::KeyLeft, 2}, {E::KeyRight, 3}, {E::KeyRight, 0}, {E::KeyRight, 1}};
  for (const CameraCase& c : cameras) {
    g.host.pressAndReleaseKey(c.key);
    g.frames(1);
    EXPECT_EQ(e->getReplayViewer().camera(), c.camera);
  }
  const uint64_t otherCar = g.frameHash();
  g.host.pressAndReleaseKey(E::KeyLeft);
  g.frames(1);
  EXPECT_NE(g.frameHash(), otherCar) << "the camera did not move to the player's car";
  if (const char* dir = getenv("SKIMMER_SHOTS")) g.writeFrame(std::string(dir) + "/replay-viewer.png");

  g.choose(E::KeyEscape);
  EXPECT_EQ(e->getState(), E::RaceMenuState);
}

// A jump back lands on the race exactly as it first ran, from any step:
// the viewer's own jumps (Z) from the end back to the grid, then seeks to
// steps on both sides of the snapshots, in an order going back and forth.
// Every car's whole state, the hash and the held clock must be those of the
// race run straight through.
TEST(GameReplay, JumpsBackLandOnTheRaceAsItFirstRan) {
  GameFixture g(threeCars());
  g.start();
  playRace(g, 4);
  if (HasFatalFailure()) return;
  GameEngine* e = g.engine();
  const uint32_t steps = e->getRace().step;
  g.chooseEntry(WatchReplay);
  ASSERT_EQ(e->getState(), E::ReplayState);
  ReplayRace* race = e->getReplayViewer().race();
  Set<Car*>& cars = g.env()->getCars();

  // Straight through, step by step, from the grid.
  struct Seen {
    uint64_t hash;
    int64_t clock;
    std::vector<Car::State> states;
  };
  auto see = [&] {
    Seen s{ReplayRace::stateHash(cars, race->getStep()), g.env()->getTimeInMs(), {}};
    for (int i = 0; i < cars.getCount(); i++) s.states.push_back(cars.getItem(i)->saveState());
    return s;
  };
  g.host.pressAndReleaseKey(E::KeyReturn);  // paused
  g.frames(1);
  race->seek(0);
  std::vector<Seen> straight;
  while (!race->atEnd()) {
    straight.push_back(see());
    race->step();
  }
  straight.push_back(see());
  ASSERT_EQ(straight.size(), size_t(steps) + 1);
  ASSERT_GT(steps, 6 * ReplayRace::SnapshotSteps) << "too short a race to jump about in";

  auto expectAsStraight = [&](const char* how) {
    const uint32_t at = race->getStep();
    const Seen now = see();
    EXPECT_EQ(now.hash, straight[at].hash) << how << " to step " << at;
    EXPECT_EQ(now.clock, straight[at].clock) << how << " to step " << at;
    EXPECT_TRUE(now.states == straight[at].states) << how << " to step " << at;
  };
  int jumps = 0;
  while (race->getStep() > 0) {
    const uint32_t from = race->getStep();
    g.host.pressAndReleaseKey(E::KeyZ);
    g.frames(1);
    ASSERT_EQ(race->getStep(), from > 640 ? from - 640 : 0);
    expectAsStraight("Z");
    jumps++;
  }
  EXPECT_EQ(jumps, int((steps + 639) / 640));

  const uint32_t s = ReplayRace::SnapshotSteps;
  const uint32_t targets[] = {steps,     3 * s + 1, 3 * s - 1, 0,         1,     steps - 1, 2 * s,
                              5 * s + 7, 5 * s,     s - 1,     steps / 2, s + 1, steps + 9, 4 * s - 3};
  for (uint32_t target : targets) {
    race->seek(target);
    ASSERT_EQ(race->getStep(), std::min(target, steps));
    expectAsStraight("seek");
  }
}

// A replay holds the clock of every step, so it runs the same race whatever
// the frame rate it is watched at: from 7 ms frames to 50 ms ones, the
// watched race ends in the state the race ended in.
TEST(GameReplay, EveryFrameRateWatchesTheSameRace) {
  GameFixture g(threeCars());
  g.start();
  playRace(g, 4);
  if (HasFatalFailure()) return;
  GameEngine* e = g.engine();
  const uint32_t steps = e->getRace().step;
  const uint64_t hash = raceHash(g);
  for (unsigned int frameTicks : {7u, 33u, 50u}) {
    SCOPED_TRACE(frameTicks);
    g.chooseEntry(WatchReplay);
    ASSERT_EQ(e->getState(), E::ReplayState);
    for (int i = 0; i < 600 * 1000 / 7 && !e->getReplayViewer().race()->atEnd(); i++) {
      g.host.advanceTicks(frameTicks);
      if (!g.host.frame()) break;
      g.host.renderDueAudio();
    }
    ASSERT_TRUE(e->getReplayViewer().race()->atEnd());
    EXPECT_EQ(ReplayRace::stateHash(g.env()->getCars(), steps), hash);
    g.choose(E::KeyEscape);
    ASSERT_EQ(e->getState(), E::RaceMenuState);
  }
}

// A restarted race is watched from its own start: the restart puts the same
// field on the grid as a race just begun.
TEST(GameReplay, RestartedRaceIsWatchedFromItsOwnStart) {
  GameFixture g(threeCars());
  g.start();
  g.env()->setAiCount(5);
  g.startRace(2, 0);
  g.choose(E::KeyReturn);
  g.press(E::KeyA);
  g.frames(500);
  g.host.pressAndReleaseKey(E::KeyEscape);
  g.frames(5);
  g.chooseEntry(Restart);
  ASSERT_EQ(g.engine()->getState(), E::RaceCountDownState);
  g.frames(300);
  g.press(E::KeyLeft);
  g.frames(30);
  g.release(E::KeyLeft);
  g.frames(600);
  g.host.pressAndReleaseKey(E::KeyEscape);
  g.frames(5);
  ASSERT_EQ(g.engine()->getState(), E::RaceMenuState);
  const uint32_t steps = g.engine()->getRace().step;
  const uint64_t hash = raceHash(g);
  const std::vector<CarTimes> raced = times(g);
  g.chooseEntry(WatchReplay);
  ASSERT_EQ(g.engine()->getState(), E::ReplayState);
  g.replaySpeed(4);
  watchToEnd(g);
  EXPECT_EQ(ReplayRace::stateHash(g.env()->getCars(), steps), hash);
  EXPECT_EQ(times(g), raced);
}

// A short race of three cars with thrust held, paused in the race menu.
void pauseShortRace(GameFixture& g) {
  g.start();
  g.env()->setAiCount(2);
  g.startRace(0, 0);
  g.choose(E::KeyReturn);
  g.press(E::KeyA);
  g.frames(400);
  g.host.pressAndReleaseKey(E::KeyEscape);
  g.frames(20);
}

// The first replay saved from a short race, for the tests that start with one.
std::vector<unsigned char> recordShortRace(GameFixture& g) {
  pauseShortRace(g);
  g.chooseEntry(SaveReplay);
  return g.data.read("replay-oval-001.tag");
}

TEST(GameReplay, ReplayAtStartIsWatchedAndEscapeLeadsToTheMainMenu) {
  GameFixture recorder(threeCars());
  const std::vector<unsigned char> bytes = recordShortRace(recorder);
  ASSERT_FALSE(bytes.empty());
  const uint64_t hash = raceHash(recorder);
  const uint32_t steps = recorder.engine()->getRace().step;

  GameFixture g(threeCars());
  g.data.write("saved.tag", bytes);
  g.host.options.arguments = {"--replay", g.data.file("saved.tag")};
  g.start();
  g.frames(1);
  ASSERT_EQ(g.engine()->getState(), E::ReplayState);
  for (int i = 0; i < 3; i++) g.host.pressAndReleaseKey(E::KeyUp);
  watchToEnd(g);
  EXPECT_EQ(ReplayRace::stateHash(g.env()->getCars(), steps), hash);
  g.choose(E::KeyEscape);
  EXPECT_EQ(g.engine()->getState(), E::MainMenuState);
  EXPECT_EQ(g.env()->getCars().getCount(), 0);
}

// The game started with --replay FILE on the three-car data, which must
// refuse it and go on at the main menu; what it said on standard error.
std::string startWithRefusedReplay(const std::string& path) {
  GameFixture g(threeCars());
  g.host.options.arguments = {"--replay", path};
  testing::internal::CaptureStderr();
  g.start();
  g.frames(1);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(g.engine()->getState(), E::MainMenuState);
  return said;
}

// A replay that does not fit what is installed is refused with its reason,
// at start (the game goes on at the main menu) and by the race tool.
TEST(GameReplay, MismatchedReplaysAreRefusedWithTheReason) {
  GameFixture recorder(threeCars());
  const std::vector<unsigned char> bytes = recordShortRace(recorder);
  ASSERT_FALSE(bytes.empty());
  Replay good;
  std::string error;
  ASSERT_TRUE(Replay::read(recorder.data.file("replay-oval-001.tag").c_str(), good, error)) << error;
  ASSERT_TRUE(ReplayRace::matchesInstalled(&recorder.host, good, error)) << error;

  struct Case {
    const char* name;
    void (*change)(Replay&);
    const char* reason;
  } cases[] = {
      {"version", [](Replay& r) { r.gameVersion = "0.1"; }, "recorded by version 0.1"},
      {"missing track", [](Replay& r) { r.track = "nowhere"; }, "the track \"nowhere\" is not installed"},
      {"changed track", [](Replay& r) { r.trackCheck ^= 1; }, "the track \"oval\" is not the one"},
      {"missing car", [](Replay& r) { r.cars[1] = "ghost"; }, "the car \"ghost\" is not installed"},
      {"changed car", [](Replay& r) { r.carChecks[2] ^= 0x100; }, "is not the one it was recorded with"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Replay changed = good;
    c.change(changed);
    const std::string path = recorder.data.file(std::string("changed-") + c.name + ".tag");
    {
      WriteTagFile file(path.c_str());
      ASSERT_TRUE(changed.write(file) && file.commit());
    }
    EXPECT_FALSE(ReplayRace::matchesInstalled(&recorder.host, changed, error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;

    const std::string said = startWithRefusedReplay(path);
    EXPECT_NE(said.find("refused: "), std::string::npos) << said;
    EXPECT_NE(said.find(c.reason), std::string::npos) << said;

    std::string out;
    EXPECT_EQ(runRaceTool("--data '" + recorder.data.path + "' --replay '" + path + "'", out), 2);
    EXPECT_NE(out.find("refused: "), std::string::npos) << out;
    EXPECT_NE(out.find(c.reason), std::string::npos) << out;
  }
}

// The race menu as the player left it: every entry's word at its place
// (not drawn off the screen by the swoosh of the last choice).
void expectRaceMenuShown(GameFixture& g) {
  Menu* menu = g.env()->getMenu();
  for (int i = 0; i < menu->getItemCount(); i++) {
    if (i != menu->getSelectionIndex()) {
      EXPECT_TRUE(g.menuEntryShown(i));
    }
  }
}

TEST(GameReplay, SaveReplayLeavesTheRaceMenuAsItWas) {
  GameFixture g(threeCars());
  recordShortRace(g);
  ASSERT_TRUE(g.data.exists("replay-oval-001.tag"));
  ASSERT_EQ(g.engine()->getState(), E::RaceMenuState);
  g.frames(30);
  EXPECT_EQ(g.env()->getMenu()->getSelectionIndex(), int(SaveReplay));
  expectRaceMenuShown(g);
  // And it still works: Continue goes back to the race.
  g.host.pressAndReleaseKey(E::KeyUp);
  g.frames(1);
  expectRaceMenuShown(g);
  g.toFirstEntry();
  g.choose(E::KeyReturn);
  EXPECT_EQ(g.engine()->getState(), E::RaceState);
}

// Escape from the race menu goes back to what the player paused, however
// many screens were opened from the menu in between.
TEST(GameReplay, EscapeFromTheRaceMenuAfterAReplayGoesBackToTheRace) {
  GameFixture g(threeCars());
  pauseShortRace(g);
  g.chooseEntry(WatchReplay);
  ASSERT_EQ(g.engine()->getState(), E::ReplayState);
  g.frames(30);
  g.choose(E::KeyEscape);
  ASSERT_EQ(g.engine()->getState(), E::RaceMenuState);
  g.choose(E::KeyEscape);
  EXPECT_EQ(g.engine()->getState(), E::RaceState);
  // Settings opened from the menu, then back and Escape: the race again.
  g.host.pressAndReleaseKey(E::KeyEscape);
  g.frames(20);
  g.chooseEntry(RaceSettings);
  ASSERT_EQ(g.engine()->getState(), E::SettingsMenuState);
  g.choose(E::KeyEscape);
  ASSERT_EQ(g.engine()->getState(), E::RaceMenuState);
  g.choose(E::KeyEscape);
  EXPECT_EQ(g.engine()->getState(), E::RaceState);
}

// After the finish the car drives on under the computer: the display keeps
// to the race's laps and stops the lap timer, in the race and its replay.
TEST(GameReplay, TheLapCountStopsAtTheLastLapAfterTheFinish) {
  GameFixture g(threeCars());
  g.start();
  playRace(g, 2);
  if (HasFatalFailure()) return;
  Car* player = g.env()->getCars().getItem(0);
  ASSERT_TRUE(player->hasFinished());
  ASSERT_GT(player->getLapCount(), player->lapsToFinish - 1) << "the car did not drive on past the line";
  g.chooseEntry(WatchReplay);
  ASSERT_EQ(g.engine()->getState(), E::ReplayState);
  g.replaySpeed(4);
  watchToEnd(g);
  g.frames(1);
  Car* watched = g.env()->getCars().getItem(0);
  ASSERT_GE(watched->getLapCount(), watched->lapsToFinish);
  BitmapFont* font = g.env()->getFont();
  const int h = int(font->getHeight());
  const int H = g.screen()->height;
  // Drawn in the test font a 6 has every pixel of a 5, so the count one on
  // is looked for as well.
  char text[64];
  snprintf(text, sizeof text, "lap %d of %d", watched->lapsToFinish, watched->lapsToFinish);
  EXPECT_TRUE(GameFixture::textAt(g.screen(), font, text, 4, H - 2 * h, 0xffff));
  snprintf(text, sizeof text, "lap %d of %d", watched->lapsToFinish + 1, watched->lapsToFinish);
  EXPECT_FALSE(GameFixture::textAt(g.screen(), font, text, 4, H - 2 * h, 0xffff));
  // The lap line shows the best lap, which stands still.
  char best[GameEngine::FormattedTimeSize];
  TimeFormat::format(best, watched->getBestLapTime());
  EXPECT_TRUE(GameFixture::textAt(g.screen(), font, best, 4, h + 4, 0xffff));
  const int labelX = 4 + font->getTextWidth(best) + 4;
  const Game::Surface::Pixel red = g.engine()->getEmphasisColor(g.screen());
  EXPECT_TRUE(GameFixture::textAt(g.screen(), font, "best", labelX, h + 4, red));
}

// A replay the game saved, with a header figure changed (the seed, the
// difficulty, the laps: bytes that once changed the race without a word):
// the game at start and the race tool both refuse it as damaged.
TEST(GameReplay, AChangedByteOfASavedReplayIsRefusedAsDamaged) {
  GameFixture recorder(threeCars());
  const std::vector<unsigned char> bytes = recordShortRace(recorder);
  ASSERT_GT(bytes.size(), 40u);
  for (size_t at : {size_t(12), size_t(15), size_t(16), size_t(19), size_t(24), size_t(28)}) {
    SCOPED_TRACE(at);
    std::vector<unsigned char> changed = bytes;
    changed[at] ^= 0x01;
    const std::string path = recorder.data.file("changed.tag");
    recorder.data.write("changed.tag", changed);

    const std::string said = startWithRefusedReplay(path);
    EXPECT_NE(said.find("refused: damaged replay"), std::string::npos) << said;

    std::string out;
    EXPECT_EQ(runRaceTool("--data '" + recorder.data.path + "' --replay '" + path + "'", out), 2);
    EXPECT_NE(out.find("refused: damaged replay"), std::string::npos) << out;
  }
}

}  // namespace
