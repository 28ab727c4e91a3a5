// The command line of the real game binary: usage text byte for byte, unknown
// options, the order of "-h" and unknown options, value options without a
// value, and start-up with SDL's headless drivers.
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

#include "TempDirectory.h"

namespace {

const char* const Usage =
    "Usage:\n"
    "-ns, --nosound          Disable audio\n"
    "-nv, --novideo          Disable video\n"
    "--xres n                Set horizontal resolution\n"
    "--yres n                Set vertical resolution\n"
    "--rate n                Set sound sampling rate\n"
    "--joynum n              Use joystick n\n"
    "--threads n             Draw with n threads (1 to 4)\n";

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
Result runGame(const std::string& args, const std::string& env = "", int linesBeforeQuit = 0,
               bool watchErrors = false) {
  TempDirectory dir;
  if (!dir.isReady()) return {-1, "", ""};
  std::string out = dir.file("out"), err = dir.file("err");
  std::string command = "exec env " + (env.empty() ? std::string() : env + " ") + SKIMMER_BINARY + " " + args +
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
                               "--xres 175 -h", "--xres 175 --help --bogus"};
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
               {"--xres 320 --xres -3", -3},
               {"--xres 1x", 1},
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

// The drawing threads: a whole number from 1 to 4, or the option refused
// before anything opens.
TEST(CommandLineTest, ThreadCountOutsideOneToFourIsRefused) {
  const char* const cases[] = {"0", "5", "-1", "2x", "two", "''"};
  for (const char* value : cases) {
    SCOPED_TRACE(value);
    Result r = runGame(std::string("--threads ") + value, NoDevices);
    EXPECT_EQ(r.status, 1);
    const std::string shown = std::string(value) == "''" ? "" : value;
    EXPECT_EQ(r.out, "Threads must be a whole number from 1 to 4: " + shown + "\n" + Usage);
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
      {"", "SDLFramework: 176x208 framebuffer, 16 bits per pixel.\n"
           "SDLFramework: 2048 sample audio buffer at 22050 Hz, 1 channels, 16 bits.\n"},
      {"--xres 320 --yres 240 --rate 44100",
       "SDLFramework: 320x240 framebuffer, 16 bits per pixel.\n"
       "SDLFramework: 2048 sample audio buffer at 44100 Hz, 1 channels, 16 bits.\n"},
      {"-ns", "SDLFramework: 176x208 framebuffer, 16 bits per pixel.\n"},
      {"--nosound ignored-word --yres 100", "SDLFramework: 176x100 framebuffer, 16 bits per pixel.\n"},
      {"--xres 640 --xres 64 --yres '  +48px' -ns", "SDLFramework: 64x48 framebuffer, 16 bits per pixel.\n"},
      // A later even width overrides an odd one.
      {"--xres 175 --xres 176 -ns", "SDLFramework: 176x208 framebuffer, 16 bits per pixel.\n"},
      {"--threads 1 -ns", "SDLFramework: 176x208 framebuffer, 16 bits per pixel.\n"},
      {"--threads 4 --threads 2 -ns", "SDLFramework: 176x208 framebuffer, 16 bits per pixel.\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.args);
    Result r = runGame(k.args, headless, int(std::count(k.out, k.out + strlen(k.out), '\n')));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(withoutLookups(r.out), k.out);
    // No joystick is attached in a test run.
    EXPECT_TRUE(r.err == "" || r.err == "Unable to open joystick 0.\n") << r.err;
  }
}

TEST(CommandLineTest, DeviceFailuresAreReportedOnStandardError) {
  // Without devices the game polls until interrupted: SIGINT once the three
  // failures are reported ends it as cleanly as a closed window.
  Result r = runGame("--joynum 3", "-u DISPLAY SDL_VIDEODRIVER=nosuchdriver SDL_AUDIODRIVER=nosuchdriver", 3, true);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.find("SDLFramework: Unable to init video.\n"), 0u) << r.err;
  // SDL 1.2 starts its audio subsystem without a usable driver and fails at
  // the open; either failure must be reported.
  const bool audioLine = r.err.find("SDLFramework: Unable to init audio.\n") != std::string::npos ||
                         r.err.find("SDLFramework: Unable to open audio device.\n") != std::string::npos;
  EXPECT_TRUE(audioLine) << r.err;
  const bool joystickLine = r.err.find("Unable to open joystick 3.\n") != std::string::npos;
  const bool noJoystickSubsystem = r.err.find("joystick") == std::string::npos;
  EXPECT_TRUE(joystickLine || noJoystickSubsystem) << r.err;
}
