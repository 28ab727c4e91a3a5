// The player's own files as the game meets them at start and while playing:
// the temporaries a killed save left behind go, a damaged file is kept aside
// with one line instead of being overwritten, and a saved replay never takes
// the place of a file that is there.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "Car.h"
#include "GameFixture.h"
#include "GameProcess.h"

namespace {

typedef GameEngine E;

// The race menu's "Save Replay" entry.
constexpr int SaveReplayEntry = 5;

// A race on the first track, run a little, then the race menu.
void toRaceMenu(GameFixture& g) {
  g.startRace();
  g.choose(E::KeyReturn);
  g.frames(200);
  g.host.pressAndReleaseKey(E::KeyEscape);
  g.frames(5);
}

// A time trial on the first track with the first car, past its countdown:
// the track's ghost has been read.
void toTimeTrial(GameFixture& g) {
  g.startTimeTrial();
  g.choose(E::KeyReturn);
  g.frames(20);
}

struct FileRow {
  const char* file;
  // What the game does before the file has been read (nothing: at start).
  std::function<void(GameFixture&)> play;
};

const FileRow everyPlayerFile[] = {
    {"settings.tag", nullptr},
    {"controls.tag", nullptr},
    {"difficulty.tag", nullptr},
    {"championship.tag", nullptr},
    {"championship-best.tag", nullptr},
    {"replay-oval-001.tag", nullptr},
    {"replay-oval-017.tag", nullptr},
    {GameTestData::OvalRecords, [](GameFixture& g) { g.startRace(); }},
    {GameTestData::OvalArrowGhost, toTimeTrial},
    // Where records and ghosts were kept before; read while nothing newer is.
    {"tracks/oval/times.tag", [](GameFixture& g) { g.startRace(); }},
    {"tracks/oval/ghost-arrow.tag", toTimeTrial},
};

TEST(GamePlayerFiles, StaleTemporariesOfEveryFileGo) {
  const long gone = endedProcessId();
  ASSERT_GT(gone, 0);
  for (const FileRow& row : everyPlayerFile) {
    SCOPED_TRACE(row.file);
    GameFixture g;
    const std::string stale = std::string(row.file) + ".tmp." + std::to_string(gone) + ".0";
    // A file of another name that merely looks alike stays.
    const std::string other = std::string(row.file) + "x.tmp." + std::to_string(gone) + ".0";
    g.data.write(stale, {'T', 'A', 'G'});
    g.data.write(other, {'T', 'A', 'G'});
    g.start();
    if (row.play) row.play(g);
    EXPECT_FALSE(g.data.exists(stale));
    EXPECT_TRUE(g.data.exists(other));
  }
}

struct DamagedRow {
  const char* file;
  const char* what;
  std::function<void(GameFixture&)> play;
};

const DamagedRow damagedFiles[] = {
    {"settings.tag", "Settings", nullptr},
    {"controls.tag", "Controls", nullptr},
    {"difficulty.tag", "Difficulty", nullptr},
    {GameTestData::OvalRecords, "Records", [](GameFixture& g) { g.startRace(); }},
    {"tracks/oval/times.tag", "Records", [](GameFixture& g) { g.startRace(); }},
};

TEST(GamePlayerFiles, ADamagedFileIsKeptAsideWithOneLine) {
  // Each a way a file is there but not whole: no tag file, a tag cut short,
  // a tag the file never holds.
  const std::vector<std::vector<unsigned char>> damages = {
      {'n', 'o', 'p', 'e'},
      {'T', 'A', 'G', '1', 4, 0},
      {'T', 'A', 'G', '1', 4, 0, 0, 14, 1, 2, 3, 4},
  };
  for (const DamagedRow& row : damagedFiles) {
    for (const std::vector<unsigned char>& damage : damages) {
      SCOPED_TRACE(std::string(row.file) + " of " + std::to_string(damage.size()) + " bytes");
      GameFixture g;
      g.data.write(row.file, damage);
      testing::internal::CaptureStderr();
      g.start();
      if (row.play) row.play(g);
      const std::string err = testing::internal::GetCapturedStderr();
      const std::string aside = g.data.file(row.file) + ".damaged";
      const std::string line = std::string(row.what) + " file damaged, the defaults are used (it is kept as " +
                               aside + ")\n";
      EXPECT_NE(err.find(line), std::string::npos) << err;
      EXPECT_EQ(g.data.read(std::string(row.file) + ".damaged"), damage);
      g.host.stop();
      // The next save writes a whole new file; the damaged one stays aside.
      EXPECT_EQ(g.data.read(std::string(row.file) + ".damaged"), damage);
    }
  }
}

TEST(GamePlayerFiles, SaveReplayNeverReplacesAFileThatIsThere) {
  GameFixture g;
  // A dangling link and a file the game cannot read hold the first numbers.
  const std::string link = g.data.file("replay-oval-001.tag");
  ASSERT_EQ(symlink("no-such-replay.tag", link.c_str()), 0);
  const std::vector<unsigned char> mine = {'m', 'i', 'n', 'e'};
  g.data.write("replay-oval-002.tag", mine);
  ASSERT_EQ(chmod(g.data.file("replay-oval-002.tag").c_str(), 0), 0);
  g.start();
  toRaceMenu(g);
  g.chooseEntry(SaveReplayEntry);

  char target[64] = {};
  ASSERT_GT(readlink(link.c_str(), target, sizeof target - 1), 0) << "the link is still a link";
  EXPECT_STREQ(target, "no-such-replay.tag");
  EXPECT_FALSE(g.data.exists("no-such-replay.tag"));
  chmod(g.data.file("replay-oval-002.tag").c_str(), 0644);
  EXPECT_EQ(g.data.read("replay-oval-002.tag"), mine);
  EXPECT_TRUE(g.data.exists("replay-oval-003.tag"));
  EXPECT_EQ(g.env()->getSaveFailure(), nullptr);
}

}  // namespace
