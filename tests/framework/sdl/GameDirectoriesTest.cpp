// Where the host finds the data and writes the player's files: the order of
// the data directories, the installed directory found from the executable,
// the save directory's environment rules, and the settings file written and
// read back through the host when the data is an installed, unwritable tree.
#include <gtest/gtest.h>
#include <dirent.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Environment.h"
#include "TempDirectory.h"
#include "framework/sdl/GameDirectories.h"
#include "framework/sdl/SDLFramework.h"
#include "framework/sdl/SDLHostOutput.h"

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void spit(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

bool exists(const std::string& path) {
  struct stat s;
  return stat(path.c_str(), &s) == 0;
}

// A tree of the test's own: ROOT/run/game is the working directory, so
// "../../data" is ROOT/data, made only when a test asks for it; ROOT/install
// stands for the installed data and ROOT/home/skimmer for the save directory.
class GameDirectoriesTest : public ::testing::Test {
protected:
  TempDirectory root;
  std::string previous;
  std::string buildData, installed, saves;

  void SetUp() override {
    ASSERT_TRUE(root.isReady());
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    previous = cwd;
    for (const char* dir : {"run", "run/game", "install", "home"}) mkdir(root.file(dir).c_str(), 0755);
    ASSERT_EQ(chdir(root.file("run/game").c_str()), 0);
    buildData = root.file("data");
    installed = root.file("install");
    saves = root.file("home") + "/skimmer";
  }

  void TearDown() override { EXPECT_EQ(chdir(previous.c_str()), 0); }
};

}  // namespace

TEST(GameDirectoriesRules, CandidatesInLookupOrder) {
  struct Case {
    const char* option;
    std::string installed;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {nullptr, "/usr/share/games/skimmer", {"../../data", "/usr/share/games/skimmer"}},
      {nullptr, "", {"../../data"}},
      // A named directory is the only one: a typing error must not fall back
      // to another game's data.
      {"/srv/skimmer", "/usr/share/games/skimmer", {"/srv/skimmer"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option ? c.option : "(no option)");
    EXPECT_EQ(dataDirectoryCandidates(c.option, c.installed), c.expected);
  }
}

TEST(GameDirectoriesRules, InstalledDataSitsBesideTheExecutablesDirectory) {
  const std::pair<std::string, std::string> cases[] = {
      {"/usr/games/skimmer", "/usr/share/games/skimmer"},
      {"/opt/skimmer/bin/skimmer", "/opt/skimmer/share/games/skimmer"},
      {"/tmp/root/usr/games/skimmer", "/tmp/root/usr/share/games/skimmer"},
      {"/usr/skimmer", "/share/games/skimmer"},
      {"/skimmer", ""},
      {"skimmer", ""},
  };
  for (const auto& [executable, expected] : cases) {
    SCOPED_TRACE(executable);
    EXPECT_EQ(installedDataDirectoryFor(executable), expected);
  }
  EXPECT_FALSE(installedDataDirectory().empty()) << "the running executable's own path is readable";
}

TEST(GameDirectoriesRules, SaveDirectoryFollowsTheBaseDirectoryRules) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* expected;
  };
  const Case cases[] = {
      {"/x/data", "/home/p", "/x/data/skimmer"},
      {nullptr, "/home/p", "/home/p/.local/share/skimmer"},
      {"", "/home/p", "/home/p/.local/share/skimmer"},
      {"relative/data", "/home/p", "/home/p/.local/share/skimmer"},
      {"relative/data", nullptr, ""},
      {nullptr, "", ""},
      {nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " " + (c.home ? c.home : "(unset)"));
    EXPECT_EQ(userSaveDirectory(c.xdg, c.home), c.expected);
  }
}

TEST_F(GameDirectoriesTest, BuildTreeDataWinsAndKeepsThePlayersFiles) {
  mkdir(buildData.c_str(), 0755);
  GameDirectories d;
  ASSERT_TRUE(d.choose(nullptr, installed, saves));
  EXPECT_EQ(d.data(), "../../data");
  EXPECT_EQ(d.saves(), "");
  EXPECT_EQ(d.pathFor("settings.tag", true), "../../data/settings.tag");
  EXPECT_EQ(d.pathFor("tracks/ring/times.tag", false), "../../data/tracks/ring/times.tag");
  EXPECT_FALSE(exists(saves)) << "nothing is made for a game that writes beside its data";
}

TEST_F(GameDirectoriesTest, NamedDirectoryMustExist) {
  GameDirectories d;
  const std::string missing = root.file("nowhere");
  EXPECT_FALSE(d.choose(missing.c_str(), installed, saves));
  EXPECT_EQ(d.data(), "../../data") << "a refused choice changes nothing";

  mkdir(buildData.c_str(), 0755);
  const std::string named = root.file("install") + "//";
  ASSERT_TRUE(d.choose(named.c_str(), installed, saves));
  EXPECT_EQ(d.data(), installed) << "trailing slashes dropped; the named one wins over ../../data";
  EXPECT_EQ(d.saves(), "") << "a writable named directory keeps the player's files, even the installed one";
  EXPECT_EQ(d.pathFor("controls.tag", true), installed + "/controls.tag");
}

// With no data anywhere the host shows where it looked; the lookup stays as
// it always was.
TEST_F(GameDirectoriesTest, NothingFoundIsRefused) {
  GameDirectories d;
  EXPECT_FALSE(d.choose(nullptr, root.file("not-installed"), saves));
  EXPECT_EQ(d.data(), "../../data");
  EXPECT_EQ(d.saves(), "");
}

TEST_F(GameDirectoriesTest, InstalledGameKeepsThePlayersFilesApart) {
  mkdir((installed + "/tracks").c_str(), 0755);
  mkdir((installed + "/tracks/ring").c_str(), 0755);
  mkdir((installed + "/records").c_str(), 0755);
  spit(installed + "/records/ring.tag", "shipped");
  spit(installed + "/tracks/ring/track.trk", "shipped track");
  GameDirectories d;
  ASSERT_TRUE(d.choose(nullptr, installed, saves));
  EXPECT_EQ(d.data(), installed);
  EXPECT_EQ(d.saves(), saves);

  // Before the player has written anything the shipped file is read.
  EXPECT_EQ(d.pathFor("records/ring.tag", false), installed + "/records/ring.tag");
  // Writing makes the save directory and its subdirectories on the way.
  const std::string written = d.pathFor("records/ring.tag", true);
  EXPECT_EQ(written, saves + "/records/ring.tag");
  spit(written, "mine");
  EXPECT_EQ(d.pathFor("records/ring.tag", false), written) << "the player's copy is read first";
  EXPECT_EQ(slurp(installed + "/records/ring.tag"), "shipped") << "the install is never written";
  // A directory of the save tree never hides the data's: menus list the data.
  EXPECT_EQ(d.pathFor("tracks", false), installed + "/tracks");
  EXPECT_EQ(d.pathFor("tracks/ring/track.trk", false), installed + "/tracks/ring/track.trk");
  // Nor does a folder of the player's under a shipped track's name replace
  // that track's files; a file the track does not ship is still the player's.
  const std::string own = d.pathFor("tracks/ring/track.trk", true);
  EXPECT_EQ(own, saves + "/tracks/ring/track.trk");
  spit(own, "a stand-in");
  spit(saves + "/tracks/ring/times.tag", "old records");
  EXPECT_EQ(d.pathFor("tracks/ring/track.trk", false), installed + "/tracks/ring/track.trk");
  EXPECT_EQ(d.pathFor("tracks/ring/times.tag", false), saves + "/tracks/ring/times.tag");
}

TEST_F(GameDirectoriesTest, InstalledGameWithoutSaveDirectoryWritesBesideItsData) {
  // No HOME and no XDG_DATA_HOME: the writes fail where they always did, and
  // the game reports a failed save as it does for any other.
  GameDirectories d;
  ASSERT_TRUE(d.choose(nullptr, installed, ""));
  EXPECT_EQ(d.pathFor("settings.tag", true), installed + "/settings.tag");
}

TEST_F(GameDirectoriesTest, HostWritesAndReadsSettingsInTheSaveDirectory) {
  // The game's own settings writer through the host's lookup: the shipped
  // settings are the starting point, the player's land apart.
  Game::PixelFormat format(16, 0xF800, 11, 0x07E0, 5, 0x001F, 0);
  Game::Surface screen(&format, 176, 208);
  SDLHost::verbose = true;
  testing::internal::CaptureStdout();
  SDLFramework packager;
  ASSERT_TRUE(packager.directories.choose(installed.c_str(), installed, saves));
  Environment(nullptr, &packager, &screen).setAiCount(6);
  ASSERT_TRUE(exists(installed + "/settings.tag"));

  SDLFramework host;
  ASSERT_TRUE(host.directories.choose(nullptr, installed, saves));
  {
    Environment env(nullptr, &host, &screen);
    EXPECT_EQ(env.getAiCount(), 6) << "the shipped settings are the starting point";
    env.setAiCount(5);
  }
  EXPECT_TRUE(exists(saves + "/settings.tag"));
  EXPECT_EQ(Environment(nullptr, &host, &screen).getAiCount(), 5) << "read back from the save directory";
  EXPECT_EQ(Environment(nullptr, &packager, &screen).getAiCount(), 6) << "the shipped file is left alone";
  const std::string out = testing::internal::GetCapturedStdout();
  SDLHost::verbose = false;
  EXPECT_NE(out.find("SDLFramework::findResource(): " + saves + "/settings.tag\n"), std::string::npos) << out;
}

namespace {

// Every regular file under dir, by its path; "" when none.
void filesUnder(const std::string& dir, std::vector<std::string>& found) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* e = readdir(d)) {
      if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    }
    closedir(d);
  }
  for (const std::string& n : names) {
    const std::string path = dir + "/" + n;
    struct stat s;
    if (lstat(path.c_str(), &s) != 0) continue;
    if (S_ISDIR(s.st_mode)) filesUnder(path, found);
    else found.push_back(path);
  }
}

}  // namespace

TEST_F(GameDirectoriesTest, ASaveDirectoryLongerThanThePathLimitIsReportedNotCut) {
  // Twenty folders of 240 letters: far past PATH_MAX. The settings save at
  // the end must say it failed, and no file may land at a shortened path.
  std::string deep = root.file("home");
  for (int i = 0; i < 20; i++) deep += "/" + std::string(240, char('a' + i));
  ASSERT_GT(deep.size(), size_t(PATH_MAX));
  Game::PixelFormat format(16, 0xF800, 11, 0x07E0, 5, 0x001F, 0);
  Game::Surface screen(&format, 176, 208);
  SDLFramework host;
  ASSERT_TRUE(host.directories.choose(nullptr, installed, deep));
  testing::internal::CaptureStderr();
  { Environment(nullptr, &host, &screen).setAiCount(5); }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("Settings not saved: folder name too long"), 0u) << err;
  std::vector<std::string> written;
  filesUnder(root.file("home"), written);
  EXPECT_TRUE(written.empty()) << written.front();
}
