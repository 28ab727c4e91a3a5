// The host's life: its printing, its construction and tear-down, and the
// start-up sequence that run() goes through.
#include "framework/sdl/SDLFramework.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "framework/sdl/SDLCommandLine.h"
#include "framework/sdl/SDLHostOutput.h"

using SDLHost::complain;
using SDLHost::say;

namespace SDLHost {

void say(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  vprintf(fmt, args);
  va_end(args);
  fflush(stdout);
}

bool verbose = false;

void tell(const char* fmt, ...) {
  if (!verbose) return;
  va_list args;
  va_start(args, fmt);
  vprintf(fmt, args);
  va_end(args);
  fflush(stdout);
}

void complain(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  vfprintf(stderr, fmt, args);
  va_end(args);
}

}  // namespace SDLHost

SDLFramework::SDLFramework()
    : screen(nullptr), gameScreen(nullptr), gameAudio(nullptr), engine(nullptr), done(false), audioOpen(false),
      audioStopped(false),
      gameWidth(0), gameHeight(0), scaleOption(1), fullscreen(false), scaled(false), factor(1), offsetX(0),
      offsetY(0), desktopWidth(0), desktopHeight(0), framesPerSecond(0), limitBase(0), limitFrames(0), renderThreads(1) {}

SDLFramework::~SDLFramework() {
  // The engine goes first, because deleting it saves the player's settings,
  // and closing the audio device can take as long as one buffer plays. SDL
  // runs the callback under the audio lock: once the flag is set under that
  // lock no callback reaches the engine again, and one still running has
  // finished.
  if (audioOpen) {
    SDL_LockAudio();
    audioStopped = true;
    SDL_UnlockAudio();
  }
  delete engine;
  engine = nullptr;
  // Closing waits for the audio thread and stops it for good, before the
  // chunk it fills is freed.
  if (audioOpen) SDL_CloseAudio();
  audioOpen = false;
  if (screen) SDL_FreeSurface(screen);
  screen = nullptr;
  delete gameScreen;
  gameScreen = nullptr;
  delete gameAudio;
  gameAudio = nullptr;
  SDL_Quit();
}

void SDLFramework::exit() {
  SDL_PauseAudio(1);
  done = true;
}

unsigned int SDLFramework::getTickCount() { return SDL_GetTicks(); }

unsigned int SDLFramework::getTicksPerSecond() { return 1000; }

void SDLFramework::printUsage() { SDLHost::printUsage(); }

int SDLFramework::run(int argc, char** argv) {
  using namespace SDLHost;
  done = false;
  Options options;
  switch (parseCommandLine(argc, argv, &options)) {
    case HelpResult:
      printUsage();
      return 0;
    case ErrorResult:
      printUsage();
      return 1;
    case RunResult:
      break;
  }
  verbose = options.verbose;

  const std::string installed = installedDataDirectory();
  if (!directories.choose(options.data, installed, userSaveDirectory(getenv("XDG_DATA_HOME"), getenv("HOME")))) {
    // A directory the player named is a typing error to point out; no data
    // anywhere is a game not yet built or installed.
    if (options.data || options.listTracks || options.listCars) {
      complain("Data directory not found: %s\n", options.data ? options.data : "none installed");
      return 1;
    }
    return showNoData(dataDirectoryCandidates(nullptr, installed), options.video, options.xres, options.yres,
                      options.scale < 0 ? 1 : options.scale, options.fullscreen);
  }
  if (options.scale < 0) options.scale = !options.data && directories.data() == installed ? 0 : 1;
  if (directories.data() != GameDirectories().data()) tell("SDLFramework: data in %s\n", directories.data().c_str());
  if (!directories.saves().empty()) tell("SDLFramework: the player's files in %s\n", directories.saves().c_str());

  // The listings need no window, no sound and no game.
  if (options.listTracks || options.listCars) return AnswerCommandLine(this, argc, argv);

  engine = CreateEngine(this, argc, argv);
  if (!engine) return 1;
  interrupted = 0;
  catchInterrupts();

  framesPerSecond = options.fps;
  renderThreads = options.threads;
  if (renderThreads <= 0)
    renderThreads = defaultRenderThreads(std::thread::hardware_concurrency(), options.xres, options.yres);
  // Sound alone is no game: without the window that was asked for the game
  // ends here, before anything is written.
  if (options.video && !openVideo(options.xres, options.yres, options.scale, options.fullscreen)) return 1;
  if (options.audio) openAudio(options.rate);
  openJoystick(options.joynum);
  return mainLoop();
}
