// The window: the video driver, the screen the game draws into, scaling,
// full screen and the frame limit.
#include <cstdlib>
#include <cstring>

#include <SDL_image.h>

#include "framework/common/PixelScaler.h"
#include "framework/sdl/SDLFramework.h"
#include "framework/sdl/SDLHostOutput.h"

using Game::PixelFormat;
using Game::Surface;
using SDLHost::complain;
using SDLHost::formatOf;
using SDLHost::tell;

namespace {

// Room left for the window's title bar and the desktop's panels when
// "--scale auto" measures the desktop.
constexpr int WindowMargin = 64;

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

}  // namespace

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

void SDLFramework::setWindowIcon() {
  // Made from the game's own content (icon.png in the data); without it the
  // window keeps the desktop's default icon.
  const char* path = findResource("icon.png", true);
  if (!path || !path[0]) return;
  SDL_Surface* icon = IMG_Load(path);
  if (!icon) return;
  SDL_WM_SetIcon(icon, nullptr);
  SDL_FreeSurface(icon);
}

bool SDLFramework::openVideo(int width, int height, int scale, bool startFullscreen) {
  if (!initVideo()) {
    complain("SDLFramework: Unable to init video.\n");
    complain("%s", NoDisplay);
    return false;
  }
  // The window's name and icon, for the title bar and the taskbar; SDL
  // takes the icon only before the first mode is set.
  SDL_WM_SetCaption("Skimmer", "Skimmer");
  if (engine) setWindowIcon();  // not on the screen that says there is no data
  // Typed characters for the name entry.
  SDL_EnableUNICODE(1);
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
    tell("SDLFramework: %dx%d framebuffer, %d bits per pixel.\n", gameScreen->width, gameScreen->height,
        screen->format->BitsPerPixel);
    tell("SDLFramework: shown %d times as large in %dx%d%s.\n", factor, screen->w, screen->h,
        fullscreen ? ", full screen" : "");
    if (engine) engine->configureVideo(gameScreen);
  } else if (!openScreen(width, height, 0)) {
    complain("SDLFramework: Unable to set video mode.\n");
    screen = nullptr;
    return false;
  } else {
    tell("SDLFramework: %dx%d framebuffer, %d bits per pixel.\n", screen->w, screen->h, screen->format->BitsPerPixel);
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
