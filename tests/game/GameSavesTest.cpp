// Saves that fail, as a player meets them: the data directory read-only, or
// the disk full (a file-size limit stands in for it). Every save of the
// game (settings, key bindings, difficulty, records, ghosts, replays) says so in one line on the screen
// and on standard error; the old file stays whole and the game goes on.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "BitmapFont.h"
#include "Car.h"
#include "GameFixture.h"
#include "ReadOnlyDirectory.h"

namespace {

typedef GameEngine E;

// Up to the results of a race with times that beat the track's (none).
void toResults(GameFixture& g) {
  g.startRace();
  g.choose(E::KeyReturn);
  g.throughCountdown();
  Car* car = g.env()->getCars().getItem(0);
  car->bestLapTime = 20000;
  car->raceTime = 100000;
  g.frames(2);
  ASSERT_EQ(g.engine()->getState(), E::RaceOutroState);
}

// Standard error through a pipe while it lives: a file would fall under the
// test's own file-size limit.
class StderrPipe {
public:
  StderrPipe() {
    fflush(stderr);
    if (pipe(fds) != 0) fds[0] = fds[1] = -1;
    saved = dup(2);
    dup2(fds[1], 2);
  }
  std::string finish() {
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    close(fds[1]);
    std::string text;
    char buffer[256];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, size_t(n));
    close(fds[0]);
    return text;
  }

private:
  int fds[2];
  int saved;
};

struct SaveRow {
  const char* name;
  const char* file;  // the saved file, in the data directory
  const char* line;  // what the screen says
  // Plays up to just before the save; the save itself follows in `save`.
  std::function<void(GameFixture&)> before;
  std::function<void(GameFixture&)> save;
  // The old file, which must survive the failed save whole: a whole file of
  // its kind, so that reading it is no damage.
  std::vector<unsigned char> old = {'T', 'A', 'G', '1'};
};

const SaveRow saveRows[] = {
    {"Settings", "settings.tag", "Settings not saved:",
     [](GameFixture& g) {
       g.chooseEntry(GameFixture::Settings);
       g.host.pressAndReleaseKey(E::KeyRight);  // effects volume up
       g.frames(1);
     },
     [](GameFixture& g) { g.choose(E::KeyEscape); }},
    {"Controls", "controls.tag", "Controls not saved:",
     [](GameFixture& g) {
       g.chooseEntry(GameFixture::Settings);
       g.chooseEntry(4);
       g.chooseEntry(2);  // Thrust: waits for a key
     },
     [](GameFixture& g) {
       g.host.pressAndReleaseKey('w');
       g.frames(14);
     }},
    {"Difficulty", "difficulty.tag", "Difficulty not saved:",
     [](GameFixture& g) {
       g.chooseEntry(GameFixture::Settings);
       for (int i = 0; i < 3; i++) {  // onto "Difficulty"
         g.host.pressAndReleaseKey(E::KeyDown);
         g.frames(1);
       }
     },
     [](GameFixture& g) {
       g.host.pressAndReleaseKey(E::KeyRight);
       g.frames(1);
     },
     {'T', 'A', 'G', '1', 4, 0, 0, 0, 1, 0, 0, 0}},  // Normal
    {"Records", GameTestData::OvalRecords, "Records not saved:", toResults,
     [](GameFixture& g) { g.choose(E::KeyReturn); }},
    // A time trial's first lap, driven by the keys, up to its last gate;
    // the ghost is saved as the lap ends.
    {"Ghost", GameTestData::OvalArrowGhost, "Ghost not saved:",
     [](GameFixture& g) {
       g.startTimeTrial();
       g.choose(E::KeyReturn);
       Car* car = g.env()->getCars().getItem(0);
       for (int i = 0; i < 6000 && car->getGateIndex() != 3; i++) g.pilotFrame();
       ASSERT_EQ(car->getGateIndex(), 3);
     },
     [](GameFixture& g) {
       Car* car = g.env()->getCars().getItem(0);
       for (int i = 0; i < 6000 && car->getLapCount() == 0; i++) g.pilotFrame();
       ASSERT_EQ(car->getLapCount(), 1);
     }},
    // The first number is taken by the old file, so the save goes to the
    // next one, which the failure must not leave behind either.
    {"Replay", "replay-oval-001.tag", "Replay not saved:",
     [](GameFixture& g) {
       g.startRace();
       g.choose(E::KeyReturn);
       g.frames(200);
       g.host.pressAndReleaseKey(E::KeyEscape);
       g.frames(5);
       for (int i = 0; i < 5; i++) {  // onto "Save Replay"
         g.host.pressAndReleaseKey(E::KeyDown);
         g.frames(1);
       }
     },
     [](GameFixture& g) {
       g.choose(E::KeyReturn);
       EXPECT_FALSE(g.data.exists("replay-oval-002.tag"));
     }},
};

void PrintTo(const SaveRow& row, std::ostream* os) { *os << row.name; }

// How the save is made to fail.
enum Failure { ReadOnly, DiskFull };

class FailedSave : public ::testing::TestWithParam<std::tuple<SaveRow, Failure>> {};

TEST_P(FailedSave, SaysSoAndTheGameGoesOn) {
  const SaveRow& row = std::get<0>(GetParam());
  const Failure failure = std::get<1>(GetParam());
  GameFixture g;
  const std::vector<unsigned char>& old = row.old;
  g.data.write(row.file, old);
  g.start();
  row.before(g);

  const std::string file = g.data.file(row.file);
  const std::string directory = file.substr(0, file.rfind('/'));
  std::string expected = std::string(row.line) + (failure == DiskFull ? " disk full" : " no permission");
  StderrPipe errorPipe;
  {
    std::unique_ptr<ReadOnlyDirectory> readOnly;
    struct rlimit saved;
    void (*oldHandler)(int) = SIG_DFL;
    if (failure == ReadOnly) {
      readOnly = std::make_unique<ReadOnlyDirectory>(directory);
      ASSERT_TRUE(readOnly->active());
    } else {
      ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
      oldHandler = signal(SIGXFSZ, SIG_IGN);
      struct rlimit low = saved;
      low.rlim_cur = 8;
      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &low), 0);
    }
    row.save(g);
    if (failure == DiskFull) {
      setrlimit(RLIMIT_FSIZE, &saved);
      signal(SIGXFSZ, oldHandler);
    }
  }
  const std::string errors = errorPipe.finish();

  EXPECT_NE(errors.find(expected), std::string::npos) << errors;
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << "one line: " << errors;
  const char* line = g.env()->getSaveFailure();
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(std::string(line), expected);
  EXPECT_EQ(g.data.read(row.file), old) << "the old file stays whole";
  EXPECT_EQ(g.host.exitCount, 0);

  // The line is drawn at the foot of the screen, and goes after a while.
  BitmapFont* font = g.env()->getFont();
  const int x = g.screen()->width / 2 - font->getTextWidth(line) / 2;
  const int y = g.screen()->height - int(font->getHeight()) - 2;
  g.frames(1);
  EXPECT_TRUE(GameFixture::textAt(g.screen(), font, expected.c_str(), x, y, 0xffff));
  g.frames(int(Environment::SaveFailureShowMs / GameFixture::FrameTicks) + 1);
  EXPECT_EQ(g.env()->getSaveFailure(), nullptr);
  EXPECT_FALSE(GameFixture::textAt(g.screen(), font, expected.c_str(), x, y, 0xffff));
}

INSTANTIATE_TEST_SUITE_P(Saves, FailedSave,
                         ::testing::Combine(::testing::ValuesIn(saveRows), ::testing::Values(ReadOnly, DiskFull)),
                         [](const ::testing::TestParamInfo<std::tuple<SaveRow, Failure>>& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == ReadOnly ? "ReadOnly" : "DiskFull");
                         });

TEST(GameSaves, ASaveThatWorksSaysNothing) {
  GameFixture g;
  g.start();
  testing::internal::CaptureStderr();
  g.chooseEntry(GameFixture::Settings);
  g.host.pressAndReleaseKey(E::KeyRight);
  g.frames(1);
  g.choose(E::KeyEscape);
  toResults(g);
  g.choose(E::KeyReturn);
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(errors.find("not saved"), std::string::npos) << errors;
  EXPECT_EQ(g.env()->getSaveFailure(), nullptr);
  EXPECT_TRUE(g.data.exists("settings.tag"));
  EXPECT_TRUE(g.data.exists(GameTestData::OvalRecords));
}

}  // namespace
