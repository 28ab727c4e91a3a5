#include "framework/sdl/SDLFramework.h"

#include <SDL_image.h>

#include <signal.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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
};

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
    } else {
      int* value = nullptr;
      if (!strcmp(a, "--xres")) value = &o->xres;
      else if (!strcmp(a, "--yres")) value = &o->yres;
      else if (!strcmp(a, "--rate")) value = &o->rate;
      else if (!strcmp(a, "--joynum")) value = &o->joynum;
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

}  // namespace

SDLFramework::SDLFramework()
    : screen(nullptr), gameScreen(nullptr), gameAudio(nullptr), engine(nullptr), done(false), audioOpen(false) {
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
      "--joynum n              Use joystick n\n");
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

  if (options.video) openVideo(options.xres, options.yres);
  if (options.audio) openAudio(options.rate);
  openJoystick(options.joynum);
  return mainLoop();
}

void SDLFramework::openVideo(int width, int height) {
  if (!initVideo()) {
    complain("SDLFramework: Unable to init video.\n");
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

int SDLFramework::mainLoop() {
  while (!done) {
    Event event(Event::NullEvent);
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_VIDEORESIZE) {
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
      SDL_Flip(screen);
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
  SDL_Surface* image = IMG_Load(name);
  if (!image) return nullptr;
  // Sizes the game's int byte counts cannot hold are refused.
  if (image->w <= 0 || image->h <= 0 || static_cast<long long>(image->w) * image->h * 4 > INT_MAX) {
    SDL_FreeSurface(image);
    return nullptr;
  }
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
  SDL_FreeSurface(image);
  return result;
}

SampleChunk* SDLFramework::loadSample(const char* name, SampleFormat* sf) { return WaveReader::load(name, sf); }
