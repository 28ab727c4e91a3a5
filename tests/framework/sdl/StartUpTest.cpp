// The real game started as a player meets it on a damaged data directory: a
// data file of any kind replaced by a gigabyte or by a FIFO, leftovers of
// saves cut short by kill -9. Every start must reach the main menu and end
// cleanly on SIGTERM; the time limits are hang guards, not speed goals.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "GameProcess.h"
#include "TempDirectory.h"

namespace {

// Generous: the loaded test machine may be slow, a hang is forever.
constexpr int HangGuard = 30000;

const std::vector<std::string> Headless = {"-DISPLAY", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};

// The lookup of the title picture, made when the main menu is first drawn:
// every car and track has been loaded by then.
// Printed with --verbose, as every lookup is.
const std::string MainMenuReached = "SDLFramework::findResource(): ../../data/logo.png\n";

bool run(const std::string& command) { return system(command.c_str()) == 0; }

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

// A place to start the game from: TOP/data holds the whole-game tests' data
// (fonts, three cars, a track), and the game runs in TOP/run/game, two levels
// below it, as it expects.
class Install {
public:
  TempDirectory top;
  std::string data, game;

  Install() : data(top.file("data")), game(top.file("run/game")) {
    ready = top.isReady() && run(std::string(SKIMMER_MAKE_GAME_DATA) + " " + data + " >/dev/null") &&
            run("mkdir -p " + game);
  }
  bool ready = false;

  std::string file(const std::string& name) const { return data + "/" + name; }
};

// Files whose names hold ".tmp." anywhere under dir.
std::vector<std::string> temporaries(const std::string& dir) {
  std::vector<std::string> found;
  DIR* d = opendir(dir.c_str());
  if (!d) return found;
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = dir + "/" + name;
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      for (const std::string& f : temporaries(path)) found.push_back(f);
    } else if (name.find(".tmp.") != std::string::npos) {
      found.push_back(path);
    }
  }
  closedir(d);
  return found;
}

// The settings file as the game writes it: 40 bytes, the magic and four tags.
bool wholeSettings(const std::string& path) {
  const std::string s = slurp(path);
  return s.size() == 40 && s.compare(0, 4, "TAG1") == 0 && s[4] == 8 && s[16] == 4 && s[19] == 1 && s[24] == 4 &&
         s[27] == 2 && s[32] == 4 && s[35] == 3;
}

enum Damage { Huge, Fifo };

bool damage(const std::string& path, Damage how) {
  unlink(path.c_str());
  if (how == Fifo) return mkfifo(path.c_str(), 0600) == 0;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return false;
  // Sparse: a gigabyte that costs no disk.
  const bool ok = ftruncate(fd, off_t(1) << 30) == 0;
  close(fd);
  return ok;
}

}  // namespace

// Every kind of file the game reads on its way to the main menu (and the
// menu's music, read on the audio thread), each in turn a 1 GB sparse file
// and a FIFO: one line on standard error names it, the game reaches its menu
// and ends cleanly, and the settings are saved as usual.
TEST(StartUpTest, HugeFilesAndFifosAreSkipped) {
  Install template_;
  ASSERT_TRUE(template_.ready);
  const char* const files[] = {
      "cars/arrow/acceleration.dat", "cars/arrow/mesh.mesh", "cars/arrow/engine.wav", "cars/arrow/texture.png",
      "fonts/default.png",           "logo.png",             "sound/damage.wav",      "music/menu.mod.tag",
      "settings.tag",                "controls.tag",         "tracks/oval/track.trk", "tracks/oval/times.tag",
  };
  for (const char* name : files) {
    for (Damage how : {Huge, Fifo}) {
      SCOPED_TRACE(std::string(name) + (how == Huge ? " huge" : " fifo"));
      Install install;
      ASSERT_TRUE(install.ready);
      const std::string path = install.file(name);
      ASSERT_TRUE(run("mkdir -p $(dirname " + path + ")"));
      ASSERT_TRUE(damage(path, how));
      GameProcess game(SKIMMER_BINARY, install.game, {"--verbose"}, Headless);
      ASSERT_TRUE(game.started());
      EXPECT_TRUE(game.waitForOutput(MainMenuReached, HangGuard)) << game.err();
      game.signal(SIGTERM);
      EXPECT_EQ(game.finish(HangGuard), 0);
      const std::string skipped = "Skipped ../../data/" + std::string(name) + ": ";
      EXPECT_EQ(count(game.err(), skipped), 1) << game.err();
      const std::string why = how == Huge ? ": 1073741824 bytes, more than the " : ": not a regular file.\n";
      EXPECT_EQ(count(game.err(), std::string(name) + why), 1) << game.err();
      EXPECT_TRUE(wholeSettings(install.file("settings.tag")));
    }
  }
}

// A save cut short leaves its temporary; the next start clears it away. The
// game is killed again and again at moments around its save on exit: the
// settings file is always whole (the old one or the new), and once the game
// has started again nothing is left over.
TEST(StartUpTest, KillNineDuringSavesLeavesOnlyWholeFiles) {
  Install install;
  ASSERT_TRUE(install.ready);
  int leftovers = 0;
  for (int round = 0; round < 16; round++) {
    SCOPED_TRACE(round);
    GameProcess game(SKIMMER_BINARY, install.game, {"--verbose", "-ns"}, Headless);
    ASSERT_TRUE(game.waitForOutput(MainMenuReached, HangGuard)) << game.err();
    // Earlier rounds' leftovers are gone once the files were read again.
    EXPECT_EQ(temporaries(install.data), std::vector<std::string>());
    game.signal(SIGTERM);
    usleep(useconds_t(round % 8) * 1000);
    game.signal(SIGKILL);
    game.finish(HangGuard);
    const std::string settings = install.file("settings.tag");
    if (access(settings.c_str(), F_OK) == 0) {
      EXPECT_TRUE(wholeSettings(settings));
    }
    leftovers += int(temporaries(install.data).size());
  }
  RecordProperty("RoundsLeavingATemporary", leftovers);

  GameProcess game(SKIMMER_BINARY, install.game, {"--verbose", "-ns"}, Headless);
  ASSERT_TRUE(game.waitForOutput(MainMenuReached, HangGuard)) << game.err();
  game.signal(SIGTERM);
  EXPECT_EQ(game.finish(HangGuard), 0);
  EXPECT_TRUE(wholeSettings(install.file("settings.tag")));
  EXPECT_EQ(temporaries(install.data), std::vector<std::string>());
}

// Started where there is no data directory the game says where it looked and
// how to get one: at once without video, and with video on a screen that
// stays until a key (here: until SIGTERM). Either way the status is 1 and
// nothing is written.
TEST(StartUpTest, NoDataSaysWhereTheGameLooked) {
  TempDirectory top;
  ASSERT_TRUE(top.isReady());
  const std::string game = top.file("run/game");
  ASSERT_TRUE(run("mkdir -p " + game));
  char real[4096];
  ASSERT_NE(realpath(top.path().c_str(), real), nullptr);
  // The second place is where an install beside this binary keeps its data.
  const std::string binary = SKIMMER_BINARY;
  const std::string prefix = binary.substr(0, binary.rfind('/', binary.rfind('/') - 1));
  const std::string message = "No game data: looked for it in ../../data (" + std::string(real) + "/data) and " +
                              prefix + "/share/games/skimmer. scripts/play.sh in the game's sources builds it and "
                              "starts the game.\n";
  {
    GameProcess noVideo(SKIMMER_BINARY, game, {"-nv"}, Headless);
    EXPECT_EQ(noVideo.finish(HangGuard), 1);
    EXPECT_EQ(noVideo.err(), message);
    EXPECT_EQ(noVideo.out(), "");
  }
  {
    GameProcess window(SKIMMER_BINARY, game, {"--verbose"}, Headless);
    EXPECT_TRUE(window.waitForOutput("SDLFramework: 176x208 framebuffer, 16 bits per pixel.\n", HangGuard));
    window.signal(SIGTERM);
    EXPECT_EQ(window.finish(HangGuard), 1);
    EXPECT_EQ(window.err(), message);
    EXPECT_EQ(window.out().find("findResource"), std::string::npos) << "nothing is looked up";
  }
  EXPECT_EQ(access(top.file("data").c_str(), F_OK), -1);
}

// A data directory that exists is the game's, even empty: every file is
// missing, the game runs, and the settings are written there on exit.
TEST(StartUpTest, AnEmptyDataDirectoryRuns) {
  TempDirectory top;
  ASSERT_TRUE(top.isReady());
  const std::string game = top.file("run/game");
  ASSERT_TRUE(run("mkdir -p " + game + " " + top.file("data")));
  GameProcess play(SKIMMER_BINARY, game, {"--verbose"}, Headless);
  EXPECT_TRUE(play.waitForOutput(MainMenuReached, HangGuard)) << play.err();
  play.signal(SIGTERM);
  EXPECT_EQ(play.finish(HangGuard), 0);
  EXPECT_TRUE(wholeSettings(top.file("data/settings.tag")));
}

namespace {

void write(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

}  // namespace

// What the menus would list, with no display and no sound device at all:
// every track and car, shipped or add-on, and each refusal with its reason;
// status 0, and nothing of the player's written but the build of the add-on.
TEST(StartUpTest, ListingsNeedNoWindowAndGiveEveryRefusalItsReason) {
  Install install;
  ASSERT_TRUE(install.ready);
  ASSERT_TRUE(run("mkdir -p " + install.file("music")));
  write(install.file("music/meadow.mod.tag"), "not a song");
  const std::string loop =
      "theme meadow\nmusic meadow\nwidth 16\nborder 3\npoint 100 80\npoint 140 78\npoint 170 100\n"
      "point 172 140\npoint 146 170\npoint 106 172\npoint 80 146\npoint 78 106\n";
  write(install.file("tracks/Loop.track"), loop);
  write(install.file("tracks/oval.track"), loop);
  write(install.file("cars/Rocket.car"), "length 0.13\n");
  GameProcess game(SKIMMER_BINARY, install.game, {"--list-tracks", "--list-cars"},
                   {"-DISPLAY", "SDL_VIDEODRIVER=none", "SDL_AUDIODRIVER=none"});
  ASSERT_TRUE(game.started());
  EXPECT_EQ(game.finish(HangGuard), 0) << game.err();
  const std::string out = game.out();
  for (const char* line : {"oval                 shipped\n", "Loop                 add-on\n",
                           "oval                 refused: oval.track: a shipped track has this name",
                           "arrow                shipped\n", "Rocket               refused: Rocket.car: "}) {
    EXPECT_EQ(count(out, line), 1) << line << "\n" << out;
  }
  EXPECT_LT(out.find("Loop "), out.find("arrow ")) << "the tracks, then the cars";
  EXPECT_FALSE(std::ifstream(install.file("settings.tag")).good()) << "no game was started";
  EXPECT_TRUE(std::ifstream(install.file("cache/tracks/Loop/track.trk")).good());
}
