// What the SDL host's files share besides the class: its two ways of
// printing, the signal flag its loops watch, and the game's name for an SDL
// pixel format.
#pragma once

#include <SDL.h>

#include <signal.h>

#include "engine/Engine.h"

namespace SDLHost {

// What the player asked to read (the usage, a refused option) goes out at
// once, so that it stays in order with the error lines on standard error and
// reaches a pipe while the game runs.
__attribute__((format(printf, 1, 2))) void say(const char* fmt, ...);
// Progress lines (every file looked up, the window and audio device opened):
// printed as say does, but only with --verbose; a quiet start prints nothing
// unless something is wrong.
__attribute__((format(printf, 1, 2))) void tell(const char* fmt, ...);
extern bool verbose;
// Every device failure goes to standard error through here.
__attribute__((format(printf, 1, 2))) void complain(const char* fmt, ...);

// Raised by SIGINT or SIGTERM once catchInterrupts() has run; the main loop
// and the no-data screen take it as a closed window.
extern volatile sig_atomic_t interrupted;
void catchInterrupts();

inline Game::PixelFormat formatOf(const SDL_PixelFormat* f) {
  return Game::PixelFormat(f->BitsPerPixel, int(f->Rmask), f->Rshift, int(f->Gmask), f->Gshift, int(f->Bmask),
                           f->Bshift);
}

}  // namespace SDLHost
