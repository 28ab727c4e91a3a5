// The command line of the real game binary: usage text byte for byte, unknown
// options, the order of "-h" and unknown options, value options without a
// value, values the game cannot run with, and start-up with SDL's headless
// drivers or without any display.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TempDirectory.h"
#include "framework/sdl/SDLCommandLine.h"

namespace {

const std::string Usage = SDLHost::UsageText;

struct Result {
  int status;
  std::string out;
  std::string err;
};

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The output without the resource lookups the game makes while it starts:
// the host's own lines, whatever the game reads.
std::string withoutLookups(const std::string& text) {
  std::string kept;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    if (text.compare(start, 30, "SDLFramework::findResource(): ") != 0) kept += text.substr(start, end - start);
    start = end;
  }
  return kept;
}

// Runs the game with the given arguments (already quoted for the shell) and
// environment assignments. With `linesBeforeQuit` set the game is left running
// until it has printed that many lines (on standard error when `watchErrors`
// is set) and then gets SIGINT, which the host takes as a closed window
// whether or not video is on. A game still running after 20 seconds is killed.
// It runs two levels below an empty data directory of its own.
Result runGame(const std::string& args, const std::string& env = "", int linesBeforeQuit = 0,
               bool watchErrors = false) {
  TempDirectory dir;
  if (!dir.isReady()) return {-1, "", ""};
  std::string out = dir.file("out"), err = dir.file("err");
  std::string command = "mkdir -p " + dir.file("data") + " " + dir.file("run/game") + " && cd " +
                        dir.file("run/game") + " && exec env " + (env.empty() ? std::string() : env + " ") + SKIMMER_BINARY + " " + args +
                        " >" + out + " 2>" + err + " </dev/null";
  pid_t pid = fork();
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int raw = 0;
  bool ended = false;
  for (int waited = 0; !ended && waited < 20000; waited += 10) {
    ended = waitpid(pid, &raw, WNOHANG) == pid;
    if (ended) break;
    if (linesBeforeQuit) {
      std::string so_far = withoutLookups(slurp(watchErrors ? err : out));
      if (std::count(so_far.begin(), so_far.end(), '\n') >= linesBeforeQuit) {
        kill(pid, SIGINT);
        linesBeforeQuit = 0;
      }
    }
    usleep(10000);
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &raw, 0);
    raw = -1;
  }
  return {raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
}

// No display at all: proves that these paths open nothing.
const std::string NoDevices = "-u DISPLAY SDL_VIDEODRIVER=none SDL_AUDIODRIVER=none";

}  // namespace

TEST(CommandLineTest, HelpPrintsTheUsageAndStops) {
  const char* const cases[] = {"-h", "--help", "--help --bogus", "-h -x --xres", "plain words -h", "-ns -nv -h",
                               "--xres 320 --yres 240 -h", "--rate abc -h",
                               // The width is judged only once the whole line is read.
                               "--xres 175 -h", "--xres 175 --help --bogus",
                               // So are the ranges of every value.
                               "--rate 1 -h", "--xres -2 --yres 0 -h", "--scale 99 --fps -1 -h"};
  for (const char* args : cases) {
    SCOPED_TRACE(args);
    Result r = runGame(args, NoDevices);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, Usage);
    EXPECT_EQ(r.err, "");
  }
}

TEST(CommandLineTest, UnknownArgumentsStopWithStatusOne) {
  struct Case {
    const char* args;
    const char* reported;
  };
  const Case cases[] = {
      {"--bogus", "--bogus"},
      {"--bogus -h", "--bogus"},
      {"-x --help", "-x"},
      {"-", "-"},
      {"--nosound=1", "--nosound=1"},
      {"-NS", "-NS"},
      {"--help2", "--help2"},
      {"word -nv -q -h", "-q"},
      {"-ns -z -y", "-z"},
      // A value option consumes the next argument whatever it looks like.
      {"--rate -h --bogus", "--bogus"},
      // A value option with nothing after it.
      {"--xres", "--xres"},
      {"--yres", "--yres"},
      {"-nv --rate", "--rate"},
      {"--joynum", "--joynum"},
      {"--data", "--data"},
      {"--replay", "--replay"},
      {"--challenge", "--challenge"},
      {"--xres 320 --yres", "--yres"},
      {"--threads", "--threads"},
      // An unknown option is reported even after an odd width.
      {"--xres 175 --bogus", "--bogus"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.args);
    Result r = runGame(k.args, NoDevices);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, std::string("Unknown argument: ") + k.reported + "\n" + Usage);
    EXPECT_EQ(r.err, "");
  }
}

// SDL pads the rows of a 16-bit screen of odd width, which the game's
// surface cannot describe: such widths are refused before anything opens.
// Only the width the whole line leaves counts.
TEST(CommandLineTest, OddHorizontalResolutionIsRefused) {
  const struct {
    const char* args;
    int width;
  } cases[] = {{"--xres 177", 177},
               {"--xres 320 --xres 3", 3},
               {"--xres 11x", 11},
               {"--xres 176 --xres 175", 175},
               {"--xres 175 -ns --yres 100 -nv", 175}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.args);
    Result r = runGame(k.args, NoDevices);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Horizontal resolution must be even: " + std::to_string(k.width) + "\n" + Usage);
    EXPECT_EQ(r.err, "");
  }
}

// A value the game cannot run with stops it before anything opens, with the
// values it takes: no window can be that size, and an audio device at 1 Hz
// would take half an hour to close. Values beyond an int are refused rather
// than wrapped. Only the last value of an option counts.
TEST(CommandLineTest, ValuesOutOfRangeAreRefused) {
  const std::string xres = "Horizontal resolution must be a whole number from 2 to 4096: ";
  const std::string yres = "Vertical resolution must be a whole number from 1 to 4096: ";
  const std::string rate = "Sampling rate must be a whole number from 8000 to 96000: ";
  const std::string joynum = "Joystick number must be a whole number from 0 to 255: ";
  const std::string scale = "Scale must be a whole number from 1 to 16, or auto: ";
  const std::string fps = "Frame rate must be a whole number from 0 (no limit) to 1000: ";
  const std::string threads = "Threads must be a whole number from 1 to 4: ";
  struct Case {
    const char* args;
    std::string message;
  };
  const Case cases[] = {
      {"--rate 1", rate + "1"},
      {"--rate -1", rate + "-1"},
      {"--rate 2147483647", rate + "2147483647"},
      {"--rate 7999", rate + "7999"},
      {"--rate 96001", rate + "96001"},
      {"--rate abc", rate + "abc"},
      {"--rate 22050 --rate 0", rate + "0"},
      {"--xres -2", xres + "-2"},
      {"--xres 0", xres + "0"},
      {"--xres 1x", xres + "1x"},
      {"--xres 100000", xres + "100000"},
      {"--xres 4098", xres + "4098"},
      {"--xres 4294967298", xres + "4294967298"},
      {"--xres 99999999999999999999", xres + "99999999999999999999"},
      {"--xres -99999999999999999999", xres + "-99999999999999999999"},
      {"--yres -1", yres + "-1"},
      {"--yres 0", yres + "0"},
      {"--yres 4097", yres + "4097"},
      {"--yres 4294967297", yres + "4294967297"},
      {"--joynum -1", joynum + "-1"},
      {"--joynum 256", joynum + "256"},
      {"--joynum 4294967296", joynum + "4294967296"},
      {"--scale 0", scale + "0"},
      {"--scale 17", scale + "17"},
      {"--scale 2x", scale + "2x"},
      {"--scale 4294967298", scale + "4294967298"},
      {"--fps -5", fps + "-5"},
      {"--fps 1001", fps + "1001"},
      {"--fps ''", fps},
      {"--threads 0", threads + "0"},
      {"--threads 5", threads + "5"},
      {"--threads -1", threads + "-1"},
      {"--threads 2x", threads + "2x"},
      {"--threads two", threads + "two"},
      {"--threads ''", threads},
      // A range is judged before the width's evenness.
      {"--xres 5001", xres + "5001"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.args);
    Result r = runGame(k.args, NoDevices);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, k.message + "\n" + Usage);
    EXPECT_EQ(r.err, "");
  }
}

// The real game on SDL's headless drivers: the start-up lines, then SIGINT,
// which the host takes as a closed window, ends it cleanly.
TEST(CommandLineTest, StartsOnHeadlessDevices) {
  const std::string headless = "-u DISPLAY SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy";
  struct Case {
    const char* args;
    const char* out;
  };
  const Case cases[] = {
      {"--verbose", "SDLFramework: 176x208 framebuffer, 16 bits per pixel.\n"
           "SDLFramework: 2048 sample audio buffer at 22050 Hz, 1 channels, 16 bits.\n"},
      {"--verbose --xres 320 --yres 240 --rate 44100",
       "SDLFramework: 320x240 framebuffer, 16 bits per pixel.\n"
       "SDLFramework: 2048 sample audio buffer at 44100 Hz, 1 channels, 16 bits.\n"},
      {"--verbose -ns", "SDLFramework: 176x208 framebuffer, 16 bits per pixel.\n"},
      {"--verbose --nosound ignored-word --yres 100", "SDLFramework: 176x100 framebuffer, 16 bits per pixel.\n"},
      {"--verbose --xres 640 --xres 64 --yres '  +48px' -ns", "SDLFramework: 64x48 framebuffer, 16 bits per pixel.\n"},
      // A later even width overrides an odd one, a later rate one the game
      // cannot use.
      {"--verbose --xres 175 --xres 176 -ns", "SDLFramework: 176x208 framebuffer, 16 bits per pixel.\n"},
      {"--verbose --rate 1 --rate 8000 --xres 2 --yres 1",
       "SDLFramework: 2x1 framebuffer, 16 bits per pixel.\n"
       "SDLFramework: 2048 sample audio buffer at 8000 Hz, 1 channels, 16 bits.\n"},
      {"--verbose --rate 96000 -ns", "SDLFramework: 176x208 framebuffer, 16 bits per pixel.\n"},
      {"--verbose --threads 1 -ns", "SDLFramework: 176x208 framebuffer, 16 bits per pixel.\n"},
      {"--verbose --threads 4 --threads 2 -ns", "SDLFramework: 176x208 framebuffer, 16 bits per pixel.\n"},
      // A large window keeps its whole resolution for the world.
      {"--verbose --xres 1920 --yres 1080 -ns", "SDLFramework: 1920x1080 framebuffer, 16 bits per pixel.\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.args);
    Result r = runGame(k.args, headless, int(std::count(k.out, k.out + strlen(k.out), '\n')));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(withoutLookups(r.out), k.out);
    // No joystick is attached in a test run, and none was asked for.
    EXPECT_EQ(r.err, "");
  }
}

// A quiet start prints nothing at all: no file looked up, no device opened,
// no missing gamepad. SIGINT after three seconds closes the game.
TEST(CommandLineTest, AQuietStartPrintsNothing) {
  const std::string binary = SKIMMER_BINARY;
  const std::string data = binary.substr(0, binary.rfind('/')) + "/data";
  for (const char* args : {"", "-ns"}) {
    SCOPED_TRACE(args);
    Result r = runGame(std::string(args) + " --data " + data,
                       "-u DISPLAY SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout --preserve-status -s INT 3");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
  }
}

// Sound alone is no game: without the window asked for, the game stops at
// once with status 1, before any sound device opens, and says why. SDL's
// drivers that draw with letters in the terminal are never taken unasked.
TEST(CommandLineTest, NoDisplayStopsWithStatusOne) {
  const std::string noDisplay = "No display: start the game from a desktop session, or use -nv\n";
  struct Case {
    const char* env;
    const char* args;
  };
  const Case cases[] = {
      {"-u DISPLAY -u SDL_VIDEODRIVER", ""},
      {"-u DISPLAY -u SDL_VIDEODRIVER", "-ns --scale 2"},
      {"-u SDL_VIDEODRIVER DISPLAY=:9999", "--fullscreen"},
      {"SDL_VIDEODRIVER= DISPLAY=", "-ns"},
      {"-u DISPLAY SDL_VIDEODRIVER=nosuchdriver", ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.env) + " " + k.args);
    Result r = runGame(k.args, std::string(k.env) + " SDL_AUDIODRIVER=dummy");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(withoutLookups(r.out), "");
    EXPECT_EQ(r.err, "SDLFramework: Unable to init video.\n" + noDisplay);
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << "no terminal escape codes";
  }
}

// --data names the data directory; one that is not there stops the game
// before anything opens.
TEST(CommandLineTest, DataDirectoryOption) {
  const std::string binary = SKIMMER_BINARY;
  const std::string data = binary.substr(0, binary.rfind('/')) + "/data";
  Result r = runGame("--verbose -ns --data " + data, "-u DISPLAY SDL_VIDEODRIVER=dummy", 2);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(withoutLookups(r.out),
            "SDLFramework: data in " + data + "\nSDLFramework: 176x208 framebuffer, 16 bits per pixel.\n");
  EXPECT_NE(r.out.find("SDLFramework::findResource(): " + data + "/"), std::string::npos) << r.out;

  for (const char* missing : {"/nonexistent/skimmer-data", "''"}) {
    SCOPED_TRACE(missing);
    r = runGame(std::string("--data ") + missing, NoDevices);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string("Data directory not found: ") + (missing[0] == '/' ? missing : "") + "\n");
  }
}

TEST(CommandLineTest, DeviceFailuresAreReportedOnStandardError) {
  // Without devices the game polls until interrupted: SIGINT once the two
  // failures are reported ends it as cleanly as a closed window.
  Result r = runGame("-nv --joynum 3", "-u DISPLAY SDL_VIDEODRIVER=nosuchdriver SDL_AUDIODRIVER=nosuchdriver", 2,
                     true);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  // SDL 1.2 starts its audio subsystem without a usable driver and fails at
  // the open; either failure must be reported.
  const bool audioLine = r.err.find("SDLFramework: Unable to init audio.\n") != std::string::npos ||
                         r.err.find("SDLFramework: Unable to open audio device.\n") != std::string::npos;
  EXPECT_TRUE(audioLine) << r.err;
  const bool joystickLine = r.err.find("Unable to open joystick 3.\n") != std::string::npos;
  const bool noJoystickSubsystem = r.err.find("joystick") == std::string::npos;
  EXPECT_TRUE(joystickLine || noJoystickSubsystem) << r.err;
}

// Without --threads the ground is drawn on every core, up to four, but only on
// frames large enough for the hand-off to the threads to pay.
TEST(CommandLineTest, DefaultThreadsFollowTheCoresAndTheFrameSize) {
  struct Case {
    unsigned cores;
    int width, height;
    int threads;
  } cases[] = {
      {2, 176, 208, 1},     // the game's own frame: the main thread alone
      {8, 320, 240, 1},     // still under the limit
      {2, 640, 480, 2},     {1, 640, 480, 1},     {0, 640, 480, 1},  // 0: the cores are unknown
      {3, 1920, 1080, 3},   {16, 1920, 1080, 4},  {4, 4096, 4096, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SDLHost::defaultRenderThreads(c.cores, c.width, c.height), c.threads)
        << c.cores << " cores, " << c.width << "x" << c.height;
  }
}

// Without --fps the game draws at most 60 frames a second and sleeps between
// them, so that a game left in its menu rests; --fps 0 draws as fast as it can.
TEST(CommandLineTest, TheFrameRateIsCappedUnlessAskedOtherwise) {
  const struct {
    std::vector<const char*> args;
    int fps;
  } cases[] = {
      {{}, 60},
      {{"--fps", "0"}, 0},
      {{"--fps", "144"}, 144},
      {{"--scale", "3", "-ns"}, 60},
  };
  for (const auto& c : cases) {
    std::vector<char*> argv{const_cast<char*>("skimmer")};
    for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
    argv.push_back(nullptr);
    SDLHost::Options o;
    testing::internal::CaptureStdout();
    const SDLHost::ParseResult result = SDLHost::parseCommandLine(int(argv.size()) - 1, argv.data(), &o);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, SDLHost::RunResult);
    EXPECT_EQ(o.fps, c.fps) << c.args.size() << " arguments";
  }
}
