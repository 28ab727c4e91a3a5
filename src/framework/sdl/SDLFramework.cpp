#include "framework/sdl/SDLFramework.h"

#include <SDL_image.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "framework/common/PixelScaler.h"
#include "framework/common/PngCheck.h"
#include "framework/sdl/NoDataScreen.h"
#include "framework/common/WaveReader.h"

using Game::Event;
using Game::PixelFormat;
using Game::SampleChunk;
using Game::SampleFormat;
using Game::Surface;

namespace {

// Progress lines go out at once, so that they stay in order with the error
// lines on standard error and reach a pipe while the game runs.
__attribute__((format(printf, 1, 2))) void say(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  vprintf(fmt, args);
  va_end(args);
  fflush(stdout);
}

// Every device failure goes to standard error through here.
__attribute__((format(printf, 1, 2))) void complain(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  vfprintf(stderr, fmt, args);
  va_end(args);
}

// SDL 1.2's own SIGINT/SIGTERM handler pushes a quit event from inside the
// signal handler, taking the event queue's lock; arriving while the main
// thread holds that lock it hangs the game. SDL leaves a handler that is
// already installed alone, so the host installs one that only raises a flag,
// and the main loop treats it like a closed window.
volatile sig_atomic_t interrupted = 0;

extern "C" void onInterrupt(int) { interrupted = 1; }

void catchInterrupts() {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

struct Options {
  bool audio = true;
  bool video = true;
  int xres = 176;
  int yres = 208;
  int rate = 22050;
  int joynum = 0;
  int scale = 1;  // 0: as large as fits the desktop
  bool fullscreen = false;
  int fps = 0;    // 0: no limit
  const char* data = nullptr;  // --data: the data directory
  int threads = 0;  // 0: the number of cores, up to MaxRenderThreads
};

// Room left for the window's title bar and the desktop's panels when
// "--scale auto" measures the desktop.
constexpr int WindowMargin = 64;
// More drawing threads than this gain nothing on a frame of a few hundred
// rows.
constexpr int MaxRenderThreads = 4;

// Every option that takes a number, in one table: where the value goes, the
// values the game can run with, and how a refusal names them. Only the last
// value given counts, and it is judged once the whole line is read, so "-h"
// anywhere still prints the usage. Out of range means the game could not go
// on: no window can be that size, and an audio device at 1 Hz takes half an
// hour to hand back one buffer, so the game could never close it.
struct NumberOption {
  const char* name;
  int Options::*field;
  long min, max;
  const char* label;   // starts the refusal
  const char* minNote; // after the lowest value
  const char* word;    // a word accepted instead of a number (value 0), or null
  // Whether the whole argument must be the number. The older options read
  // their value like strtol: leading blanks and a sign, digits up to the
  // first non-digit, no digits at all being 0.
  bool strict;
};

const NumberOption NumberOptions[] = {
    {"--xres", &Options::xres, 2, 4096, "Horizontal resolution", "", nullptr, false},
    {"--yres", &Options::yres, 1, 4096, "Vertical resolution", "", nullptr, false},
    {"--rate", &Options::rate, 8000, 96000, "Sampling rate", "", nullptr, false},
    {"--joynum", &Options::joynum, 0, 255, "Joystick number", "", nullptr, false},
    {"--scale", &Options::scale, 1, PixelScaler::MaxFactor, "Scale", "", "auto", true},
    {"--fps", &Options::fps, 0, 1000, "Frame rate", " (no limit)", nullptr, true},
    {"--threads", &Options::threads, 1, MaxRenderThreads, "Threads", "", nullptr, true},
};

// The value of an argument, or false when it cannot be the option's: out of
// its range, out of what an int holds, or (for a strict option) not wholly a
// number.
bool readNumber(const NumberOption& option, const char* text, int* value) {
  if (option.word && !strcmp(text, option.word)) {
    *value = 0;
    return true;
  }
  errno = 0;
  char* end = nullptr;
  const long n = strtol(text, &end, 10);
  if (errno == ERANGE) return false;
  if (option.strict && (end == text || *end != 0)) return false;
  if (n < option.min || n > option.max) return false;
  *value = int(n);
  return true;
}

// What the command line asks for: run the game, or stop with a status.
enum ParseResult { RunResult, HelpResult, ErrorResult };

ParseResult parseCommandLine(int argc, char** argv, Options* o) {
  constexpr size_t NumberOptionCount = sizeof NumberOptions / sizeof NumberOptions[0];
  const char* given[NumberOptionCount] = {};
  for (int i = 1; i < argc; i++) {
    const char* a = argv[i];
    if (a[0] != '-') continue;
    if (!strcmp(a, "-ns") || !strcmp(a, "--nosound")) {
      o->audio = false;
      continue;
    }
    if (!strcmp(a, "-nv") || !strcmp(a, "--novideo")) {
      o->video = false;
      continue;
    }
    if (!strcmp(a, "-h") || !strcmp(a, "--help")) return HelpResult;
    if (!strcmp(a, "--fullscreen")) {
      o->fullscreen = true;
      continue;
    }
    if (!strcmp(a, "--data") && i + 1 < argc) {
      o->data = argv[++i];
      continue;
    }
    size_t k = 0;
    while (k < NumberOptionCount && strcmp(a, NumberOptions[k].name)) k++;
    // A value option with nothing after it is as meaningless as an unknown one.
    if (k == NumberOptionCount || i + 1 >= argc) {
      say("Unknown argument: %s\n", a);
      return ErrorResult;
    }
    given[k] = argv[++i];
  }
  for (size_t k = 0; k < NumberOptionCount; k++) {
    const NumberOption& option = NumberOptions[k];
    if (!given[k]) continue;
    if (!readNumber(option, given[k], &(o->*option.field))) {
      say("%s must be a whole number from %ld%s to %ld%s%s: %s\n", option.label, option.min, option.minNote,
          option.max, option.word ? ", or " : "", option.word ? option.word : "", given[k]);
      return ErrorResult;
    }
  }
  // The game's surface has no row padding, but SDL pads every row of a
  // 16-bit screen to a multiple of four bytes: an odd width would shear.
  if (o->xres & 1) {
    say("Horizontal resolution must be even: %d\n", o->xres);
    return ErrorResult;
  }
  return RunResult;
}

const char* const NoDisplay = "No display: start the game from a desktop session, or use -nv\n";

// The video drivers that show a picture, in SDL's own order of preference.
// Left to itself SDL goes on, when none of them finds a display, to the
// drivers that draw with letters in the terminal: they fill it with escape
// codes and are no way to play. Only a player who names a driver in
// SDL_VIDEODRIVER gets any other.
const char* const PictureDrivers[] = {"x11", "dga", "fbcon", "directfb", "ggi", "svgalib"};

bool initVideoDriver() {
  // An X server under load can turn a connection away for a moment (its
  // listen queue is full and connect() fails with EAGAIN); SDL then reports
  // that it cannot open the display. A few quick retries ride that out.
  for (int attempt = 0; attempt < 5; attempt++) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE) == 0) return true;
    SDL_Delay(50);
  }
  return false;
}

bool initVideo() {
  const char* asked = getenv("SDL_VIDEODRIVER");
  if (asked && asked[0]) return initVideoDriver();
  // SDL reads the variable only while it starts the subsystem.
  for (const char* name : PictureDrivers) {
    setenv("SDL_VIDEODRIVER", name, 1);
    const bool started = strcmp(name, "x11") ? SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE) == 0
                                             : initVideoDriver();
    unsetenv("SDL_VIDEODRIVER");
    if (started) return true;
  }
  return false;
}

PixelFormat formatOf(const SDL_PixelFormat* f) {
  return PixelFormat(f->BitsPerPixel, int(f->Rmask), f->Rshift, int(f->Gmask), f->Gshift, int(f->Bmask),
                     f->Bshift);
}

// One pixel value of a true-colour SDL surface, whatever its storage size.
Uint32 readPixel(const Uint8* p, int bytesPerPixel) {
  switch (bytesPerPixel) {
    case 1: return p[0];
    case 2: { Uint16 v; memcpy(&v, p, 2); return v; }
    case 3:
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
      return Uint32(p[0]) | Uint32(p[1]) << 8 | Uint32(p[2]) << 16;
#else
      return Uint32(p[2]) | Uint32(p[1]) << 8 | Uint32(p[0]) << 16;
#endif
    case 4: { Uint32 v; memcpy(&v, p, 4); return v; }
    default: return 0;
  }
}

// Palette index of pixel x in a row of a paletted surface of 1, 2, 4 or 8
// bits per pixel (packed formats keep the leftmost pixel in the high bits).
int paletteIndex(const Uint8* row, int x, int bitsPerPixel) {
  if (bitsPerPixel >= 8) return row[x];
  int bit = x * bitsPerPixel;
  int shift = 8 - bitsPerPixel - (bit & 7);
  return (row[bit >> 3] >> shift) & ((1 << bitsPerPixel) - 1);
}

// Keeps a library's own printing off standard error while it lives: the
// image decoder writes warnings about files the game then handles (or refuses)
// itself, and the game prints only its own lines. Only the main thread loads
// images; the audio thread prints nothing while it plays.
class QuietStandardError {
public:
  QuietStandardError() : saved(-1) {
    fflush(stderr);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0) return;
    saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (saved >= 0) dup2(null, STDERR_FILENO);
    close(null);
  }
  ~QuietStandardError() {
    if (saved < 0) return;
    fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
  int saved;
};

// The engine's record of an SDL event; false for the kinds the game does
// not take (mouse, focus, resize and the rest). The record's other fields
// are left as they were.
bool translateEvent(const SDL_Event& e, Event* event) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      event->type = e.type == SDL_KEYDOWN ? Event::KeyPressEvent : Event::KeyReleaseEvent;
      event->key.code = e.key.keysym.sym;
      return true;
    case SDL_JOYAXISMOTION:
      event->type = Event::JoystickAxisEvent;
      event->joyAxis.which = e.jaxis.which;
      event->joyAxis.axis = e.jaxis.axis;
      event->joyAxis.value = e.jaxis.value;
      return true;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
      event->type = Event::JoystickButtonEvent;
      event->joyButton.which = e.jbutton.which;
      event->joyButton.button = e.jbutton.button;
      event->joyButton.state = e.jbutton.state;
      return true;
    case SDL_QUIT:
      event->type = Event::ExitEvent;
      return true;
    default:
      return false;
  }
}

// A hat reported as two axes of its own (Game::Event::HatAxisBase), each at
// full deflection or centred, so the game reads it like a stick.
void translateHat(const SDL_Event& e, Event* x, Event* y) {
  const Uint8 v = e.jhat.value;
  x->type = Event::JoystickAxisEvent;
  x->joyAxis.which = e.jhat.which;
  x->joyAxis.axis = Event::HatAxisBase + 2 * e.jhat.hat;
  x->joyAxis.value = (v & SDL_HAT_LEFT) ? -32767 : (v & SDL_HAT_RIGHT) ? 32767 : 0;
  y->type = Event::JoystickAxisEvent;
  y->joyAxis.which = e.jhat.which;
  y->joyAxis.axis = Event::HatAxisBase + 2 * e.jhat.hat + 1;
  y->joyAxis.value = (v & SDL_HAT_UP) ? -32767 : (v & SDL_HAT_DOWN) ? 32767 : 0;
}

bool isFullscreenToggle(const SDL_Event& e) {
  if (e.type != SDL_KEYDOWN) return false;
  const SDL_keysym& k = e.key.keysym;
  return k.sym == SDLK_F11 || (k.sym == SDLK_RETURN && (k.mod & KMOD_ALT));
}

}  // namespace

SDLFramework::SDLFramework()
    : screen(nullptr), gameScreen(nullptr), gameAudio(nullptr), engine(nullptr), done(false), audioOpen(false),
      audioStopped(false),
      gameWidth(0), gameHeight(0), scaleOption(1), fullscreen(false), scaled(false), factor(1), offsetX(0),
      offsetY(0), desktopWidth(0), desktopHeight(0), framesPerSecond(0), limitBase(0), limitFrames(0), renderThreads(1) {
  resourcePath[0] = 0;
}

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

void SDLFramework::printUsage() {
  say("Usage:\n"
      "-ns, --nosound          Disable audio\n"
      "-nv, --novideo          Disable video\n"
      "--xres n                Set horizontal resolution\n"
      "--yres n                Set vertical resolution\n"
      "--rate n                Set sound sampling rate\n"
      "--joynum n              Use joystick n\n"
      "--threads n             Draw with n threads (1 to 4)\n");
}

void SDLFramework::audioCallback(void* userdata, Uint8* stream, int len) {
  SDLFramework* self = static_cast<SDLFramework*>(userdata);
  if (self->audioStopped) {
    memset(stream, 0, size_t(len));
    return;
  }
  SampleChunk* chunk = self->gameAudio;
  chunk->data = reinterpret_cast<Game::Sample8*>(stream);
  chunk->length = len / (chunk->format.channels * chunk->format.bytesPerSample);
  self->engine->renderAudio(chunk);
}

bool SDLFramework::openScreen(int width, int height, Uint32 flags) {
  screen = SDL_SetVideoMode(width, height, 16, flags);
  if (!screen) return false;
  // The game addresses the screen as rows of exactly width 16-bit pixels.
  // SDL keeps that for even widths; anything else would shear the picture.
  if (screen->format->BytesPerPixel != 2 || screen->pitch != screen->w * 2) return false;
  PixelFormat format = formatOf(screen->format);
  delete gameScreen;
  gameScreen = new Surface(&format, static_cast<Surface::Pixel*>(screen->pixels), screen->w, screen->h);
  return true;
}

void SDLFramework::openAudio(int rate) {
  if (SDL_Init(SDL_INIT_AUDIO) < 0) {
    complain("SDLFramework: Unable to init audio.\n");
    return;
  }
  SDL_AudioSpec wanted;
  memset(&wanted, 0, sizeof wanted);
  wanted.freq = rate;
  // The game writes signed 16-bit samples in the machine's own byte order.
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = 2048;
  wanted.callback = audioCallback;
  wanted.userdata = this;

  SDL_AudioSpec request = wanted;  // SDL_OpenAudio writes into what it is given
  SDL_AudioSpec granted;
  memset(&granted, 0, sizeof granted);
  if (SDL_OpenAudio(&request, &granted) < 0) {
    complain("SDLFramework: Unable to open audio device.\n");
    return;
  }
  if (granted.format != AUDIO_S16SYS) {
    // The device wants another sample format than the game can write. Opened
    // without a spec to receive, SDL converts from exactly the requested one.
    // In SDL 1.2 closing the device also shuts the audio subsystem down.
    SDL_CloseAudio();
    request = wanted;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0 || SDL_OpenAudio(&request, nullptr) < 0) {
      complain("SDLFramework: Unable to open audio device.\n");
      return;
    }
    granted = wanted;
  }
  audioOpen = true;
  say("SDLFramework: %d sample audio buffer at %d Hz, %d channels, 16 bits.\n", granted.samples, granted.freq,
      granted.channels);
  SampleFormat format(16, granted.channels);
  gameAudio = new SampleChunk(&format, nullptr, granted.samples, granted.freq);
  engine->configureAudio(gameAudio);
  SDL_PauseAudio(0);
}

void SDLFramework::openJoystick(int index) {
  if (SDL_Init(SDL_INIT_JOYSTICK) < 0) return;
  SDL_JoystickEventState(SDL_ENABLE);
  if (SDL_JoystickOpen(index)) {
    say("Using joystick '%s'\n", SDL_JoystickName(index));
  } else {
    complain("Unable to open joystick %d.\n", index);
  }
}

int SDLFramework::run(int argc, char** argv) {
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

  const std::string installed = installedDataDirectory();
  if (!directories.choose(options.data, installed, userSaveDirectory(getenv("XDG_DATA_HOME"), getenv("HOME")))) {
    // A directory the player named is a typing error to point out; no data
    // anywhere is a game not yet built or installed.
    if (options.data) {
      complain("Data directory not found: %s\n", options.data);
      return 1;
    }
    return showNoData(dataDirectoryCandidates(nullptr, installed), options.video, options.xres, options.yres,
                      options.scale, options.fullscreen);
  }
  if (directories.data() != GameDirectories().data()) say("SDLFramework: data in %s\n", directories.data().c_str());
  if (!directories.saves().empty()) say("SDLFramework: the player's files in %s\n", directories.saves().c_str());

  engine = CreateEngine(this, argc, argv);
  if (!engine) return 1;
  interrupted = 0;
  catchInterrupts();

  framesPerSecond = options.fps;
  renderThreads = options.threads;
  if (renderThreads <= 0) {
    const unsigned cores = std::thread::hardware_concurrency();
    renderThreads = cores == 0 ? 1 : cores > unsigned(MaxRenderThreads) ? MaxRenderThreads : int(cores);
  }
  // Sound alone is no game: without the window that was asked for the game
  // ends here, before anything is written.
  if (options.video && !openVideo(options.xres, options.yres, options.scale, options.fullscreen)) return 1;
  if (options.audio) openAudio(options.rate);
  openJoystick(options.joynum);
  return mainLoop();
}

namespace {

// A place as the player can find it: relative ones from the working
// directory, with "." and ".." worked out (the place itself need not exist).
std::string describePlace(const std::string& place) {
  std::string full = place;
  if (place.empty() || place[0] != '/') {
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return place;
    full = std::string(cwd) + "/" + place;
  }
  std::vector<std::string> parts;
  size_t at = 0;
  while (at <= full.size()) {
    size_t slash = full.find('/', at);
    if (slash == std::string::npos) slash = full.size();
    const std::string part = full.substr(at, slash - at);
    at = slash + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else {
      parts.push_back(part);
    }
  }
  std::string result;
  for (const std::string& part : parts) result += "/" + part;
  return result.empty() ? "/" : result;
}

}  // namespace

int SDLFramework::showNoData(const std::vector<std::string>& places, bool video, int width, int height, int scale,
                             bool startFullscreen) {
  std::string where;
  for (size_t i = 0; i < places.size(); i++) {
    if (i) where += i + 1 == places.size() ? " and " : ", ";
    where += places[i];
    const std::string full = describePlace(places[i]);
    if (full != places[i]) where += " (" + full + ")";
  }
  complain("No game data: looked for it in %s. scripts/play.sh in the game's sources builds it and starts the "
           "game.\n",
           where.c_str());
  if (!video || !openVideo(width, height, scale, startFullscreen)) return 1;
  catchInterrupts();
  std::vector<std::string> paragraphs = {"No game data", "", "The game looked for its data in"};
  for (const std::string& place : places) {
    paragraphs.push_back(place);
    const std::string full = describePlace(place);
    if (full != place) paragraphs.push_back("(" + full + ")");
  }
  paragraphs.insert(paragraphs.end(), {"", "scripts/play.sh in the game's sources builds it and starts the game.",
                                       "", "Press any key."});
  const NoDataScreen message(paragraphs, gameScreen->width);
  // Drawn once; the window keeps it until a key, a closed window or a signal.
  bool drawn = false;
  while (!interrupted) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_KEYDOWN || e.type == SDL_JOYBUTTONDOWN || e.type == SDL_QUIT) return 1;
      if (e.type == SDL_VIDEOEXPOSE) drawn = false;
    }
    if (!drawn) {
      message.draw(gameScreen);
      if (scaled) presentScaled();
      SDL_Flip(screen);
      drawn = true;
    }
    SDL_Delay(20);
  }
  return 1;
}

bool SDLFramework::openVideo(int width, int height, int scale, bool startFullscreen) {
  if (!initVideo()) {
    complain("SDLFramework: Unable to init video.\n");
    complain("%s", NoDisplay);
    return false;
  }
  gameWidth = width;
  gameHeight = height;
  scaleOption = scale;
  // The desktop's size, known only before the first mode is set.
  const SDL_VideoInfo* info = SDL_GetVideoInfo();
  if (info) {
    desktopWidth = info->current_w;
    desktopHeight = info->current_h;
  }
  if (scale != 1 || startFullscreen) {
    if (!setVideoMode(startFullscreen)) {
      complain("SDLFramework: Unable to set video mode.\n");
      screen = nullptr;
      return false;
    }
    say("SDLFramework: %dx%d framebuffer, %d bits per pixel.\n", gameScreen->width, gameScreen->height,
        screen->format->BitsPerPixel);
    say("SDLFramework: shown %d times as large in %dx%d%s.\n", factor, screen->w, screen->h,
        fullscreen ? ", full screen" : "");
    if (engine) engine->configureVideo(gameScreen);
  } else if (!openScreen(width, height, 0)) {
    complain("SDLFramework: Unable to set video mode.\n");
    screen = nullptr;
    return false;
  } else {
    say("SDLFramework: %dx%d framebuffer, %d bits per pixel.\n", screen->w, screen->h, screen->format->BitsPerPixel);
    if (engine) engine->configureVideo(gameScreen);
  }
  return true;
}

bool SDLFramework::resizeScreen(int width, int height) {
  // Odd widths are rounded down: SDL would pad their rows.
  int w = width & ~1;
  if (w < 2) w = 2;
  SDL_FreeSurface(screen);
  if (!openScreen(w, height, SDL_RESIZABLE)) {
    complain("SDLFramework: Unable to set video mode.\n");
    screen = nullptr;
    return false;
  }
  engine->configureVideo(gameScreen);
  return true;
}

bool SDLFramework::setVideoMode(bool toFullscreen) {
  int windowFactor = scaleOption;
  if (windowFactor == 0) {
    windowFactor = desktopWidth > 0 && desktopHeight > 0
                       ? PixelScaler::fitFactor(gameWidth, gameHeight, desktopWidth, desktopHeight - WindowMargin)
                       : 1;
  }
  if (!toFullscreen && windowFactor == 1) {
    // Back to the game drawing straight into the window.
    if (!openScreen(gameWidth, gameHeight, 0)) return false;
    scaled = false;
    fullscreen = false;
    factor = 1;
    offsetX = offsetY = 0;
    return true;
  }
  int w = gameWidth * windowFactor;
  int h = gameHeight * windowFactor;
  Uint32 flags = 0;
  if (toFullscreen) {
    flags = SDL_FULLSCREEN;
    if (desktopWidth > 0 && desktopHeight > 0) {
      w = desktopWidth;
      h = desktopHeight;
    }
  }
  SDL_Surface* s = SDL_SetVideoMode(w, h, 16, flags);
  if (!s || s->format->BytesPerPixel != 2 || (s->pitch & 1)) return false;
  screen = s;
  factor = toFullscreen ? PixelScaler::fitFactor(gameWidth, gameHeight, s->w, s->h) : windowFactor;
  // A screen smaller than the picture at the factor (SDL gave another
  // mode than asked) cannot show it.
  if (gameWidth * factor > s->w || gameHeight * factor > s->h) return false;
  offsetX = (s->w - gameWidth * factor) / 2;
  offsetY = (s->h - gameHeight * factor) / 2;
  SDL_FillRect(s, nullptr, 0);
  PixelFormat format = formatOf(s->format);
  delete gameScreen;
  gameScreen = new Surface(&format, gameWidth, gameHeight);
  scaled = true;
  fullscreen = toFullscreen;
  return true;
}

void SDLFramework::toggleFullscreen() {
  const bool was = fullscreen;
  if (!setVideoMode(!was) && !setVideoMode(was)) {
    complain("SDLFramework: Unable to set video mode.\n");
    screen = nullptr;
    exit();
    return;
  }
  engine->configureVideo(gameScreen);
}

void SDLFramework::presentScaled() {
  if (SDL_MUSTLOCK(screen) && SDL_LockSurface(screen) < 0) return;
  Uint8* origin = static_cast<Uint8*>(screen->pixels) + offsetY * screen->pitch + offsetX * 2;
  PixelScaler::scale(gameScreen->pixels, gameScreen->width, gameScreen->height, gameScreen->pitch,
                     reinterpret_cast<uint16_t*>(origin), screen->pitch, factor);
  if (SDL_MUSTLOCK(screen)) SDL_UnlockSurface(screen);
}

void SDLFramework::limitFrameRate() {
  if (framesPerSecond <= 0) return;
  const Uint32 now = SDL_GetTicks();
  limitFrames++;
  const Uint32 due = limitBase + Uint32(uint64_t(limitFrames) * 1000 / Uint32(framesPerSecond));
  const Sint32 wait = Sint32(due - now);
  if (limitFrames == 1 && limitBase == 0) {
    limitBase = now;
    limitFrames = 0;
  } else if (wait > 0) {
    SDL_Delay(Uint32(wait));
  } else if (wait < -100) {
    // Far behind (a load, a stall): count afresh rather than rush to catch up.
    limitBase = now;
    limitFrames = 0;
  }
}

int SDLFramework::mainLoop() {
  while (!done) {
    Event event(Event::NullEvent);
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (screen && isFullscreenToggle(e)) {
        toggleFullscreen();
        if (done) return 1;
      } else if (e.type == SDL_JOYHATMOTION) {
        Event y(Event::NullEvent);
        translateHat(e, &event, &y);
        engine->handleEvent(&event);
        engine->handleEvent(&y);
      } else if (e.type == SDL_VIDEORESIZE) {
        if (scaled) continue;  // a scaled window is not resizable
        if (!resizeScreen(e.resize.w, e.resize.h)) {
          exit();
          return 1;
        }
      } else if (translateEvent(e, &event)) {
        engine->handleEvent(&event);
        // A closed window ends the program before anything more is drawn.
        if (event.type == Event::ExitEvent) {
          exit();
          return 0;
        }
      }
    }
    if (interrupted) {
      event.type = Event::ExitEvent;
      engine->handleEvent(&event);
      exit();
      return 0;
    }
    if (screen) {
      engine->renderVideo(gameScreen);
      if (scaled) presentScaled();
      SDL_Flip(screen);
      limitFrameRate();
    } else {
      // Nothing to draw: only events can arrive, so do not spin a core.
      SDL_Delay(10);
    }
  }
  return 0;
}

const char* SDLFramework::findResource(const char* name, bool mustExist) {
  // Only a file the game writes is asked for without having to exist.
  snprintf(resourcePath, sizeof resourcePath, "%s", directories.pathFor(name, !mustExist).c_str());
  say("SDLFramework::findResource(): %s\n", resourcePath);
  return resourcePath;
}

Surface* SDLFramework::loadImage(const char* name, PixelFormat* pf) {
  // A damaged file is refused before the decoder sees it (see PngCheck), and
  // the decoder's own warnings stay off standard error.
  std::vector<unsigned char> file;
  if (!PngCheck::readFile(name, file)) return nullptr;
  SDL_Surface* image;
  {
    QuietStandardError quiet;
    image = IMG_Load_RW(SDL_RWFromConstMem(file.data(), int(file.size())), 1);
  }
  if (!image) return nullptr;
  Surface* result = convertImage(image, pf);
  SDL_FreeSurface(image);
  return result;
}

Surface* SDLFramework::convertImage(SDL_Surface* image, PixelFormat* pf) {
  // Sizes the game's int byte counts cannot hold are refused.
  if (image->w <= 0 || image->h <= 0 || static_cast<long long>(image->w) * image->h * 4 > INT_MAX) return nullptr;
  if (SDL_MUSTLOCK(image)) SDL_LockSurface(image);
  PixelFormat imageFormat = formatOf(image->format);
  Surface* result = new Surface(pf ? pf : &imageFormat, image->w, image->h);
  const Uint8* pixels = static_cast<const Uint8*>(image->pixels);
  const SDL_PixelFormat* f = image->format;
  if (f->palette) {
    const SDL_Palette* palette = f->palette;
    for (int y = 0; y < image->h; y++) {
      const Uint8* row = pixels + y * image->pitch;
      for (int x = 0; x < image->w; x++) {
        int index = paletteIndex(row, x, f->BitsPerPixel);
        if (result->format.bytesPerPixel == 1) {
          result->setPixel(x, y, Surface::Pixel(index));
        } else if (index < palette->ncolors) {
          const SDL_Color& c = palette->colors[index];
          result->setPixel(x, y, result->format.makePixel(c.r, c.g, c.b));
        } else {
          // An index past the palette has no colour; it becomes black.
          result->setPixel(x, y, result->format.makePixel(0, 0, 0));
        }
      }
    }
  } else {
    for (int y = 0; y < image->h; y++) {
      const Uint8* row = pixels + y * image->pitch;
      for (int x = 0; x < image->w; x++) {
        Uint8 r, g, b;
        SDL_GetRGB(readPixel(row + x * f->BytesPerPixel, f->BytesPerPixel), image->format, &r, &g, &b);
        result->setPixel(x, y, result->format.makePixel(r, g, b));
      }
    }
  }
  if (SDL_MUSTLOCK(image)) SDL_UnlockSurface(image);
  return result;
}

SampleChunk* SDLFramework::loadSample(const char* name, SampleFormat* sf) { return WaveReader::load(name, sf); }
