// Input: the signals taken as a closed window, SDL events in the engine's
// terms, the joystick, and the main loop that feeds them to the engine.
#include <cstring>

#include "framework/sdl/SDLFramework.h"
#include "framework/sdl/SDLHostOutput.h"

using Game::Event;

namespace SDLHost {

// SDL 1.2's own SIGINT/SIGTERM handler pushes a quit event from inside the
// signal handler, taking the event queue's lock; arriving while the main
// thread holds that lock it hangs the game. SDL leaves a handler that is
// already installed alone, so the host installs one that only raises a flag,
// and the main loop treats it like a closed window.
volatile sig_atomic_t interrupted = 0;

namespace {

extern "C" void onInterrupt(int) { interrupted = 1; }

}  // namespace

void catchInterrupts() {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

}  // namespace SDLHost

using SDLHost::complain;
using SDLHost::interrupted;
using SDLHost::say;
using SDLHost::tell;

namespace {

// The engine's record of an SDL event; false for the kinds the game does
// not take (focus, resize and the rest; the mouse is the host's, below). The record's other fields
// are left as they were.
bool translateEvent(const SDL_Event& e, Event* event) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      event->type = e.type == SDL_KEYDOWN ? Event::KeyPressEvent : Event::KeyReleaseEvent;
      event->key.code = e.key.keysym.sym;
      // SDL fills in the typed character on key presses only.
      event->key.character = e.type == SDL_KEYDOWN ? e.key.keysym.unicode : 0;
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

void SDLFramework::openJoystick(int index) {
  // Without --joynum the first gamepad is used when there is one; no gamepad
  // at all is the usual case, nothing to report. One the player named is.
  const bool named = index >= 0;
  if (!named) index = 0;
  if (SDL_Init(SDL_INIT_JOYSTICK) < 0) return;
  SDL_JoystickEventState(SDL_ENABLE);
  if (!named && SDL_NumJoysticks() <= 0) return;
  if (SDL_JoystickOpen(index)) {
    tell("Using joystick '%s'\n", SDL_JoystickName(index));
  } else {
    complain("Unable to open joystick %d.\n", index);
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
      } else if (e.type == SDL_ACTIVEEVENT && (e.active.state & (SDL_APPINPUTFOCUS | SDL_APPACTIVE))) {
        // Alt-tabbed away or minimised: a race waits in its menu and the
        // sound stops until the window has the focus again.
        if (audioOpen) SDL_PauseAudio(e.active.gain ? 0 : 1);
        if (!e.active.gain) {
          event.type = Event::FocusLostEvent;
          engine->handleEvent(&event);
        }
      } else if (e.type == SDL_VIDEORESIZE) {
        if (scaled) continue;  // a scaled window is not resizable
        if (!resizeScreen(e.resize.w, e.resize.h)) {
          exit();
          return 1;
        }
      } else if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP || e.type == SDL_MOUSEMOTION) {
        // The pointer on the game's frame: the window's pixels less the
        // black border, by the scale the frame is shown at.
        const int f = scaled ? factor : 1, ox = scaled ? offsetX : 0, oy = scaled ? offsetY : 0;
        const bool motion = e.type == SDL_MOUSEMOTION;
        event.type = motion ? Event::PointerMoveEvent
                     : e.type == SDL_MOUSEBUTTONDOWN ? Event::PointerButtonPressedEvent
                                                     : Event::PointerButtonReleasedEvent;
        event.pointer.x = ((motion ? e.motion.x : e.button.x) - ox) / f;
        event.pointer.y = ((motion ? e.motion.y : e.button.y) - oy) / f;
        event.pointer.button = motion ? e.motion.state : e.button.button;
        engine->handleEvent(&event);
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
