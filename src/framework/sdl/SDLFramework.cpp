#include "framework/sdl/SDLFramework.h"

#include <SDL_image.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "PixelScaler.h"
#include "PngCheck.h"
#include "framework/sdl/WaveReader.h"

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
  int threads = 0;  // 0: the number of cores, up to MaxRenderThreads
};

// Room left for the window's title bar and the desktop's panels when
// "--scale auto" measures the desktop.
constexpr int WindowMargin = 64;
constexpr int MaxFramesPerSecond = 1000;
// More drawing threads than this gain nothing on a frame of a few hundred
// rows.
constexpr int MaxRenderThreads = 4;

// What the command line asks for: run the game, or stop with a status.
enum ParseResult { RunResult, HelpResult, ErrorResult };

ParseResult parseCommandLine(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; i++) {
    const char* a = argv[i];
    if (a[0] != '-') continue;
    if (!strcmp(a, "-ns") || !strcmp(a, "--nosound")) {
      o->audio = false;
    } else if (!strcmp(a, "-nv") || !strcmp(a, "--novideo")) {
      o->video = false;
    } else if (!strcmp(a, "-h") || !strcmp(a, "--help")) {
      return HelpResult;
    } else if (!strcmp(a, "--fullscreen")) {
      o->fullscreen = true;
    } else if (!strcmp(a, "--scale") && i + 1 < argc) {
      const char* v = argv[++i];
      char* end = nullptr;
      long n = strtol(v, &end, 10);
      if (!strcmp(v, "auto")) {
        o->scale = 0;
      } else if (end != v && *end == 0 && n >= 1 && n <= PixelScaler::MaxFactor) {
        o->scale = int(n);
      } else {
        say("Scale must be a whole number from 1 to %d, or auto: %s\n", int(PixelScaler::MaxFactor), v);
        return ErrorResult;
      }
    } else if (!strcmp(a, "--fps") && i + 1 < argc) {
      const char* v = argv[++i];
      char* end = nullptr;
      long n = strtol(v, &end, 10);
      if (end == v || *end != 0 || n < 0 || n > MaxFramesPerSecond) {
        say("Frame rate must be a whole number from 0 (no limit) to %d: %s\n", MaxFramesPerSecond, v);
        return ErrorResult;
      }
      o->fps = int(n);
    } else if (!strcmp(a, "--threads") && i + 1 < argc) {
      const char* v = argv[++i];
      char* end = nullptr;
      long n = strtol(v, &end, 10);
      if (end == v || *end != 0 || n < 1 || n > MaxRenderThreads) {
        say("Threads must be a whole number from 1 to %d: %s\n", MaxRenderThreads, v);
        return ErrorResult;
      }
      o->threads = int(n);
    } else {
      int* value = nullptr;
      if (!strcmp(a, "--xres")) value = &o->xres;
      else if (!strcmp(a, "--yres")) value = &o->yres;
      else if (!strcmp(a, "--rate")) value = &o->rate;
      else if (!strcmp(a, "--joynum")) value = &o->joynum;
      else if (!strcmp(a, "--scale") || !strcmp(a, "--fps") || !strcmp(a, "--threads")) value = nullptr;
      // A value option with nothing after it is as meaningless as an unknown one.
      if (!value || i + 1 >= argc) {
        say("Unknown argument: %s\n", a);
        return ErrorResult;
      }
      *value = int(strtol(argv[++i], nullptr, 10));
    }
  }
  // Checked once the whole line is read: a later "--xres" overrides an odd
  // one, and "-h" stops before any value matters. The game's surface has no
  // row padding, but SDL pads every row of a 16-bit screen to a multiple of
  // four bytes: an odd width would shear.
  if (o->xres & 1) {
    say("Horizontal resolution must be even: %d\n", o->xres);
    return ErrorResult;
  }
  return RunResult;
}

// An X server under load can turn a connection away for a moment (its
// listen queue is full and connect() fails with EAGAIN); SDL then reports
// that it cannot open the display. A few quick retries ride that out.
bool initVideo() {
  for (int attempt = 0; attempt < 5; attempt++) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE) == 0) return true;
    SDL_Delay(50);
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
      gameWidth(0), gameHeight(0), scaleOption(1), fullscreen(false), scaled(false), factor(1), offsetX(0),
      offsetY(0), desktopWidth(0), desktopHeight(0), framesPerSecond(0), limitBase(0), limitFrames(0), renderThreads(1) {
  resourcePath[0] = 0;
}

SDLFramework::~SDLFramework() {
  // Pausing is not enough: a callback may still be running on the audio
  // thread. Closing the device waits for it and stops the thread for good,
  // before the chunk and the engine that it uses are freed.
  if (audioOpen) SDL_CloseAudio();
  audioOpen = false;
  if (screen) SDL_FreeSurface(screen);
  screen = nullptr;
  delete gameScreen;
  gameScreen = nullptr;
  delete gameAudio;
  gameAudio = nullptr;
  delete engine;
  engine = nullptr;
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
  if (options.video) openVideo(options.xres, options.yres, options.scale, options.fullscreen);
  if (options.audio) openAudio(options.rate);
  openJoystick(options.joynum);
  return mainLoop();
}

void SDLFramework::openVideo(int width, int height, int scale, bool startFullscreen) {
  if (!initVideo()) {
    complain("SDLFramework: Unable to init video.\n");
    return;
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
      return;
    }
    say("SDLFramework: %dx%d framebuffer, %d bits per pixel.\n", gameScreen->width, gameScreen->height,
        screen->format->BitsPerPixel);
    say("SDLFramework: shown %d times as large in %dx%d%s.\n", factor, screen->w, screen->h,
        fullscreen ? ", full screen" : "");
    engine->configureVideo(gameScreen);
  } else if (!openScreen(width, height, 0)) {
    complain("SDLFramework: Unable to set video mode.\n");
    screen = nullptr;
  } else {
    say("SDLFramework: %dx%d framebuffer, %d bits per pixel.\n", screen->w, screen->h, screen->format->BitsPerPixel);
    engine->configureVideo(gameScreen);
  }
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

const char* SDLFramework::findResource(const char* name, bool) {
  snprintf(resourcePath, sizeof resourcePath, "../../data/%s", name);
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
