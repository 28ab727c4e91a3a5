// The game's command line: the options, their ranges and the usage text.
#pragma once

namespace SDLHost {

// More drawing threads than this gain nothing on a frame of a few hundred
// rows.
constexpr int MaxRenderThreads = 4;

struct Options {
  bool audio = true;
  bool video = true;
  int xres = 176;
  int yres = 208;
  int rate = 22050;
  int joynum = -1;  // -1: the first gamepad, when there is one
  // 0: as large as fits the desktop; -1: not given, which is 1 in a build
  // tree and 0 for an installed game (started from a menu or a terminal, it
  // must open at a size a player can see)
  int scale = -1;
  bool fullscreen = false;
  // The host cannot learn the display's refresh rate, so it assumes the
  // usual 60; 0: no limit.
  int fps = 60;
  const char* data = nullptr;  // --data: the data directory
  int threads = 0;  // 0: the number of cores, up to MaxRenderThreads
  const char* replay = nullptr;  // --replay: a saved replay to watch at start
  const char* challenge = nullptr;  // --challenge: a challenge to race at start
  bool verbose = false;  // --verbose: the progress lines (see tell)
  // --list-tracks, --list-cars: print what the menus would list and stop.
  bool listTracks = false;
  bool listCars = false;
};

// Frames smaller than this are drawn on the main thread alone unless the
// player asks for more: handing out the ground's bands and waiting for them
// costs about 40 microseconds a frame, more than a second core saves on the
// ground of a 176x208 frame (about 60 microseconds in all), while a 640x480
// frame already draws in two thirds of its one-thread time.
constexpr int MinPixelsForThreads = 100000;

// The drawing threads when the command line does not say: the number of
// cores, up to MaxRenderThreads, for a frame of width x height pixels.
int defaultRenderThreads(unsigned cores, int width, int height);

// What the command line asks for: run the game, or stop with a status.
enum ParseResult { RunResult, HelpResult, ErrorResult };

// The usage text (the tests compare the game's output with it), and printing
// it on standard output.
extern const char* const UsageText;
void printUsage();

// Reads the arguments into o; a refusal is explained on standard output.
ParseResult parseCommandLine(int argc, char** argv, Options* o);

}  // namespace SDLHost
