// Challenges as players meet them: one game's best lap shared from the time
// trial's race menu, the file raced by another game started with
// --challenge (its ghost drives the sender's lap step for step, its time is
// the mark), checked by the race tool, and refused whole when it is damaged,
// cut short, too big or made with other data; the medals of the results.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Car.h"
#include "Challenge.h"
#include "GameFixture.h"
#include "GhostLap.h"
#include "Menu.h"
#include "RaceTool.h"
#include "TagFile.h"
#include "Track.h"

namespace {

typedef GameEngine E;

// The race menu's entry with this text, chosen by keys from its first entry.
bool chooseMenuEntry(GameFixture& g, const char* text) { return g.chooseEntryText(text); }

bool offered(GameFixture& g, const char* text) {
  Menu* menu = g.env()->getMenu();
  for (int i = 0; i < menu->getItemCount(); i++) {
    if (std::string(menu->getItem(unsigned(i))->getText()) == text) return true;
  }
  return false;
}

// A time trial on the test track driven by the player's keys to its
// results, then Return into the race menu.
GhostLap driveTimeTrial(GameFixture& g) {
  g.start();
  g.startTimeTrial();
  EXPECT_TRUE(g.driveToFinish());
  const GhostLap lap = g.engine()->getTimeTrial().ghostBest();
  g.choose(E::KeyReturn);
  EXPECT_EQ(g.engine()->getState(), E::RaceMenuState);
  return lap;
}

bool sameInputs(const GhostLap& a, const GhostLap& b) {
  const auto& x = a.inputs.getChanges();
  const auto& y = b.inputs.getChanges();
  if (x.size() != y.size()) return false;
  for (size_t i = 0; i < x.size(); i++) {
    if (x[i].step != y[i].step || x[i].value != y[i].value) return false;
  }
  return true;
}

// The lap driven again by a car of the same model in no race.
std::vector<Car::State> freshRun(GameFixture& g, const GhostLap& lap) {
  Car car(g.env());
  car.load("arrow");
  car.silent = true;
  car.restoreState(lap.start);
  std::vector<Car::State> states{car.saveState()};
  StepLog::Cursor inputs(lap.inputs);
  for (uint32_t j = 0; j < lap.steps; j++) {
    car.applyInputs(inputs.value(j));
    car.update(g.env()->getTrack());
    states.push_back(car.saveState());
  }
  return states;
}

// Whether `text` is drawn at x somewhere on the screen, in white or in
// the emphasis colour (the screen's full red).
bool shownAt(GameFixture& g, const char* text, int x, bool emphasis = false) { return g.shownAt(text, x, emphasis); }

// The game started with --challenge FILE: its state after the first frames
// and what it said on standard error.
std::string startWithChallenge(GameFixture& g, const std::string& path) {
  g.host.options.arguments = {"--challenge", path};
  testing::internal::CaptureStderr();
  g.start();
  g.frames(4);
  return testing::internal::GetCapturedStderr();
}

TEST(GameChallenge, ASharedLapIsRacedByAnotherGameAsTheSenderDroveIt) {
  GameFixture sender;
  const GhostLap sent = driveTimeTrial(sender);
  ASSERT_TRUE(sent.valid());
  testing::internal::CaptureStdout();
  ASSERT_TRUE(chooseMenuEntry(sender, "Share Challenge"));
  const std::string said = testing::internal::GetCapturedStdout();
  const std::string name = "challenge-oval-arrow.tag";
  EXPECT_NE(said.find("Challenge saved: " + sender.data.file(name)), std::string::npos) << said;
  EXPECT_EQ(sender.engine()->getState(), E::RaceMenuState);
  // The race menu says where, in two lines under its entries.
  for (const std::string& line : {std::string("Challenge saved as"), name}) {
    EXPECT_TRUE(shownAt(sender, line.c_str(), 176 / 2 - sender.env()->getFont()->getTextWidth(line.c_str()) / 2)) << line;
  }
  const std::vector<unsigned char> bytes = sender.data.read(name);
  ASSERT_FALSE(bytes.empty());
  std::printf("challenge of a %d ms lap: %zu bytes\n", sent.lapTime, bytes.size());

  // The race tool drives it headless and agrees with its time.
  std::string out;
  EXPECT_EQ(runRaceTool("--data '" + sender.data.path + "' --challenge '" + sender.data.file(name) + "'", out), 0) << out;
  EXPECT_NE(out.find("challenge oval with arrow: lap "), std::string::npos) << out;
  EXPECT_NE(out.find("(" + std::to_string(sent.lapTime) + " ms, " + std::to_string(sent.steps) + " steps"),
            std::string::npos)
      << out;

  // The friend's game, with no ghost of its own, starts into the time trial.
  GameFixture friendGame;
  friendGame.data.write("sent.tag", bytes);
  const std::string err = startWithChallenge(friendGame, friendGame.data.file("sent.tag"));
  EXPECT_EQ(err.find("Challenge"), std::string::npos) << err;
  ASSERT_EQ(friendGame.engine()->getState(), E::RaceIntroState);
  EXPECT_EQ(friendGame.engine()->getMode(), E::TimeTrialMode);
  const TimeTrial& t = friendGame.engine()->getTimeTrial();
  const GhostLap& ghost = t.ghostBest();
  ASSERT_TRUE(ghost.valid());
  EXPECT_EQ(ghost.lapTime, sent.lapTime);
  EXPECT_EQ(ghost.steps, sent.steps);
  EXPECT_TRUE(ghost.start == sent.start);
  EXPECT_TRUE(sameInputs(ghost, sent));
  char mark[64];
  std::snprintf(mark, sizeof mark, "Challenge: beat %02d:%02d'%02d", sent.lapTime / 60000, sent.lapTime / 1000 % 60,
                sent.lapTime / 10 % 100);
  EXPECT_TRUE(shownAt(friendGame, mark, 176 / 2 - friendGame.env()->getFont()->getTextWidth(mark) / 2)) << mark;

  // Every lap of the run has the sender's lap beside it, step for step.
  const std::vector<Car::State> expected = freshRun(friendGame, sent);
  friendGame.choose(E::KeyReturn);
  int compared = 0, lapsWithGhost = 0;
  bool wasRunning = false;
  for (int i = 0; i < 600 * 1000 / int(GameFixture::FrameTicks) && friendGame.engine()->getState() != E::RaceOutroState;
       i++) {
    friendGame.pilotFrame();
    const bool running = t.isGhostRunning();
    if (running && !wasRunning) lapsWithGhost++;
    wasRunning = running;
    if (!running) continue;
    ASSERT_LT(t.ghostSteps(), expected.size());
    ASSERT_TRUE(t.ghost()->saveState() == expected[t.ghostSteps()]) << "step " << t.ghostSteps();
    compared++;
  }
  ASSERT_EQ(friendGame.engine()->getState(), E::RaceOutroState);
  EXPECT_EQ(lapsWithGhost, Car::LapsPerRace);
  EXPECT_GT(compared, int(sent.steps));
  // The lap ends on its last step, as it did for the sender.
  EXPECT_EQ(expected.back().lapCount, sent.start.lapCount + 1);
  EXPECT_EQ(expected[sent.steps - 1].lapCount, sent.start.lapCount);
  // The mark stays the sender's; the friend's own best lap is the friend's ghost.
  EXPECT_EQ(t.ghostBest().lapTime, sent.lapTime);
  EXPECT_TRUE(friendGame.data.exists(GameTestData::OvalArrowGhost));
  EXPECT_TRUE(shownAt(friendGame, "Mark:", 4));

  // The main menu ends the challenge: the next time trial is the friend's own.
  friendGame.choose(E::KeyReturn);
  ASSERT_TRUE(chooseMenuEntry(friendGame, "Main Menu"));
  friendGame.startTimeTrial();
  ASSERT_EQ(friendGame.engine()->getState(), E::RaceIntroState);
  EXPECT_FALSE(sameInputs(t.ghostBest(), sent));
}

TEST(GameChallenge, ABadChallengeIsRefusedWholeByTheGameAndTheRaceTool) {
  GameFixture sender;
  driveTimeTrial(sender);
  ASSERT_TRUE(chooseMenuEntry(sender, "Share Challenge"));
  const std::vector<unsigned char> good = sender.data.read("challenge-oval-arrow.tag");
  ASSERT_FALSE(good.empty());
  Challenge c;
  const char* why = "";
  ASSERT_TRUE(c.readBytes(good, why)) << why;

  // The same lap said to be half a second faster, every check made anew.
  std::vector<unsigned char> forged;
  {
    GhostLap lap = c.lap;
    lap.lapTime -= 500;
    for (int g = 1; g < GhostLap::GateCount; g++) lap.gateTime[g] = std::min(lap.gateTime[g], lap.lapTime);
    const std::string ghostPath = sender.data.file("forged-ghost.tag");
    {
      WriteTagFile file(ghostPath.c_str());
      ASSERT_TRUE(lap.write(file, c.track, c.car, c.ghostCheck) && file.commit());
    }
    Challenge f;
    ASSERT_TRUE(f.make(sender.data.read("forged-ghost.tag"), c.track, c.car, c.ghostCheck, c.trackCheck, {}, why))
        << why;
    const std::string path = sender.data.file("forged.tag");
    {
      WriteTagFile file(path.c_str());
      ASSERT_TRUE(f.write(file) && file.commit());
    }
    forged = sender.data.read("forged.tag");
  }
  // Made on another version of the car.
  std::vector<unsigned char> otherCar;
  {
    Challenge o = c;
    o.trackCheck ^= 1;
    const std::string path = sender.data.file("other.tag");
    WriteTagFile file(path.c_str());
    ASSERT_TRUE(o.write(file) && file.commit());
  }
  otherCar = sender.data.read("other.tag");

  std::vector<unsigned char> damaged = good;
  damaged[damaged.size() / 2] ^= 0x10;
  const std::vector<unsigned char> cut(good.begin(), good.begin() + long(good.size() / 2));
  std::vector<unsigned char> huge(Challenge::MaxFileBytes + 1, 0);
  std::copy(good.begin(), good.end(), huge.begin());

  struct Case {
    const char* name;
    const std::vector<unsigned char>* bytes;
    const char* game;  // the reason the game gives
    const char* tool;  // and the race tool
  } cases[] = {
      {"damaged", &damaged, "damaged", "damaged"},
      {"cut short", &cut, "not a challenge", "not a challenge"},
      {"too big", &huge, "larger than a challenge can be", "larger than a challenge can be"},
      {"other track", &otherCar, "made on another version of the track", "made on another version of the track"},
      {"forged time", &forged, "", "the lap it records takes"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::string file = std::string("bad-") + k.name + ".tag";
    sender.data.write(file, *k.bytes);
    std::string out;
    EXPECT_EQ(runRaceTool("--data '" + sender.data.path + "' --challenge '" + sender.data.file(file) + "'", out), 2);
    EXPECT_NE(out.find(std::string("refused: ") + k.tool), std::string::npos) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    if (!k.game[0]) continue;
    GameFixture g;
    g.data.write(file, *k.bytes);
    const std::string said = startWithChallenge(g, g.data.file(file));
    EXPECT_EQ(g.engine()->getState(), E::MainMenuState);
    EXPECT_NE(said.find(std::string("refused: ") + k.game), std::string::npos) << said;
  }
  // A missing file is said to be missing.
  GameFixture g;
  const std::string said = startWithChallenge(g, g.data.file("nowhere.tag"));
  EXPECT_EQ(g.engine()->getState(), E::MainMenuState);
  EXPECT_NE(said.find("nowhere.tag refused: missing"), std::string::npos) << said;
}

// Only a ghost the player drove is shared: a self-driven run leaves none, and
// the race menu offers nothing to share (the host names the ghost's path
// whether or not a file is there).
TEST(GameChallenge, ShareIsOfferedOnlyForAGhostOfThePlayersOwn) {
  GameFixture g;
  g.start();
  g.startTimeTrial();
  ASSERT_TRUE(g.selfDriveToFinish());
  g.choose(E::KeyReturn);
  ASSERT_EQ(g.engine()->getState(), E::RaceMenuState);
  EXPECT_TRUE(offered(g, "Main Menu"));
  EXPECT_FALSE(offered(g, "Share Challenge"));
  EXPECT_FALSE(g.data.exists(GameTestData::OvalArrowGhost));
}

// Challenge files dropped into the player's "tracks" folder are listed after
// the time trial's tracks; one starts its time trial, a damaged one is
// refused with a notice and the menu stays.
TEST(GameChallenge, ChallengeFilesInThePlayersTracksFolderAreListed) {
  GameFixture sender;
  const GhostLap sent = driveTimeTrial(sender);
  ASSERT_TRUE(chooseMenuEntry(sender, "Share Challenge"));
  const std::vector<unsigned char> bytes = sender.data.read("challenge-oval-arrow.tag");
  ASSERT_FALSE(bytes.empty());
  std::vector<unsigned char> damaged = bytes;
  damaged[10] ^= 1;

  GameFixture g;
  g.data.write("tracks/challenge-oval-arrow.tag", bytes);
  g.data.write("tracks/challenge-oval-broken.tag", damaged);
  g.data.write("tracks/notes.txt", bytes);
  g.start();
  g.toFirstEntry();
  g.chooseEntry(GameFixture::TimeTrial);
  g.chooseEntry(0);
  ASSERT_EQ(g.engine()->getState(), E::ChooseTrackState);
  Menu* menu = g.env()->getMenu();
  const int tracks = menu->getItemCount() - 2;
  ASSERT_GE(tracks, 1);
  EXPECT_STREQ(menu->getItem(unsigned(tracks))->getText(), "Challenge oval-arrow");
  EXPECT_STREQ(menu->getItem(unsigned(tracks + 1))->getText(), "Challenge oval-broken");

  // Where a track's records stand: the challenge's track, car and mark.
  for (int i = 0; i < tracks; i++) {
    g.host.pressAndReleaseKey(E::KeyDown);
    g.frames(1);
  }
  g.frames(12);
  char mark[16];
  std::snprintf(mark, sizeof mark, "%02d:%02d'%02d", sent.lapTime / 60000, sent.lapTime / 1000 % 60, sent.lapTime / 10 % 100);
  EXPECT_TRUE(shownAt(g, "Mark:", 4, true));
  EXPECT_TRUE(shownAt(g, mark, 108)) << mark;
  EXPECT_TRUE(shownAt(g, "arrow", 108));
  g.host.pressAndReleaseKey(E::KeyDown);
  g.frames(12);
  EXPECT_TRUE(shownAt(g, "Refused:", 4, true));
  EXPECT_TRUE(shownAt(g, "damaged", 4));

  testing::internal::CaptureStderr();
  g.chooseEntry(0);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(g.engine()->getState(), E::ChooseTrackState);
  EXPECT_NE(said.find("challenge-oval-broken.tag refused: damaged"), std::string::npos) << said;
  EXPECT_TRUE(shownAt(g, "Challenge refused:", 176 / 2 - g.env()->getFont()->getTextWidth("Challenge refused:") / 2));

  g.host.pressAndReleaseKey(E::KeyUp);
  g.frames(1);
  g.chooseEntry(0);
  g.frames(3);
  ASSERT_EQ(g.engine()->getState(), E::RaceIntroState);
  EXPECT_EQ(g.engine()->getMode(), E::TimeTrialMode);
  const GhostLap& ghost = g.engine()->getTimeTrial().ghostBest();
  EXPECT_EQ(ghost.lapTime, sent.lapTime);
  EXPECT_TRUE(sameInputs(ghost, sent));
}

// The medals of the track as the results show them: the one the run's best
// lap won and the next to chase; the track menu shows the player's medal.
TEST(GameChallenge, TheResultsShowTheMedalWonAndTheNextToChase) {
  GameFixture g;
  // Bronze and silver easy, gold and the maker's out of reach.
  const std::string text = "# test\noval 9:00.0 8:00.0 0:00.2 0:00.1\n";
  g.data.write("tracks/medals.txt", std::vector<unsigned char>(text.begin(), text.end()));
  driveTimeTrial(g);
  g.choose(E::KeyEscape);  // back to the results
  ASSERT_EQ(g.engine()->getState(), E::RaceOutroState);
  g.frames(2);
  EXPECT_TRUE(shownAt(g, "Silver, next Gold:", 4, true));
  EXPECT_TRUE(shownAt(g, "00:00'20", 108));

  // The lap is the track's record now, and its medal is the track menu's.
  ASSERT_TRUE(g.resultsToTimeTrialTracks());
  ASSERT_EQ(g.engine()->getState(), E::ChooseTrackState);
  g.frames(2);
  EXPECT_TRUE(shownAt(g, "Medal:", 4, true));
  EXPECT_TRUE(shownAt(g, "Silver", 4));
}

}  // namespace

// A refusal's notice at the foot of a long track menu lies over its last
// entries and the selection's bar: behind its lines every pixel is darkened
// (no channel's top bit set) but the notice's own white, so that it reads.
TEST(GameChallenge, ARefusalOverALongTrackMenuIsReadable) {
  GameFixture g;
  constexpr int Files = 12;
  for (int i = 0; i < Files; i++) {
    char name[64];
    std::snprintf(name, sizeof name, "tracks/challenge-oval-%02d.tag", i);
    g.data.write(name, std::vector<unsigned char>{'b', 'a', 'd'});
  }
  g.start();
  g.toFirstEntry();
  g.chooseEntry(GameFixture::TimeTrial);
  g.chooseEntry(0);
  ASSERT_EQ(g.engine()->getState(), E::ChooseTrackState);
  // Down to the last entry, at the foot of the menu.
  const int last = g.env()->getMenu()->getItemCount() - 1;
  for (int i = 0; i < last; i++) {
    g.host.pressAndReleaseKey(E::KeyDown);
    g.frames(1);
  }
  g.frames(12);
  ASSERT_EQ(g.env()->getMenu()->getSelectionIndex(), last);
  testing::internal::CaptureStderr();
  g.chooseEntry(0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("refused: not a challenge"), std::string::npos);
  ASSERT_EQ(g.engine()->getState(), E::ChooseTrackState);
  EXPECT_TRUE(shownAt(g, "Challenge refused:", 176 / 2 - g.env()->getFont()->getTextWidth("Challenge refused:") / 2));

  Game::Surface* screen = g.screen();
  const Game::PixelFormat& f = screen->format;
  const unsigned top =
      (1u << (f.rshift + f.rsize - 1)) | (1u << (f.gshift + f.gsize - 1)) | (1u << (f.bshift + f.bsize - 1));
  const int h = int(g.env()->getFont()->getHeight());
  int bright = 0;
  for (int y = screen->height - 2 * h - 6; y < screen->height; y++) {
    for (int x = 0; x < screen->width; x++) {
      const unsigned p = screen->getPixel(x, y);
      if (p != 0xffff && (p & top) != 0) bright++;
    }
  }
  EXPECT_EQ(bright, 0) << "pixels of the menu showing through the notice";
}
