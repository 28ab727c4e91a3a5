// The main loop's event translation, run in-process on SDL's dummy video
// driver: a scripted engine pushes SDL events from its frames (key, joystick,
// mouse, resize, quit) and records the Game::Event records the host turns them
// into. This runner defines the game's CreateEngine itself.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <functional>
#include <string>
#include <vector>

#include "HostRunDirectory.h"
#include "framework/sdl/SDLFramework.h"

using Game::Event;

namespace {

struct Recorded {
  Event::Type type;
  int a, b, c;
  bool operator==(const Recorded& o) const { return type == o.type && a == o.a && b == o.b && c == o.c; }
};

std::ostream& operator<<(std::ostream& out, const Recorded& r) {
  return out << "{" << int(r.type) << ", " << r.a << ", " << r.b << ", " << r.c << "}";
}

// Called on each frame with the frame's number (from 1); pushes SDL events.
std::function<void(int, Game::Engine*)> script;
// Called for each event the engine receives.
std::function<void(Event*, Game::Engine*)> onEvent;

struct ScriptedEngine : Game::Engine {
  std::vector<Recorded> events;
  struct Screen {
    Game::Surface* surface;  // deleted by the host at the next configureVideo
    int width, height, pitch, bytesPerPixel;
    bool autoDelete;
  };
  std::vector<Screen> screens;
  int frames = 0;
  int framesAfterExit = 0;
  bool exited = false;

  explicit ScriptedEngine(Game::Framework* f) : Game::Engine(f) {}
  void configureVideo(Game::Surface* s) override {
    screens.push_back({s, s->width, s->height, s->pitch, s->format.bytesPerPixel, s->autoDelete});
  }
  void renderVideo(Game::Surface*) override {
    frames++;
    if (exited) framesAfterExit++;
    if (script) script(frames, this);
  }
  void handleEvent(Event* e) override {
    switch (e->type) {
      case Event::KeyPressEvent:
      case Event::KeyReleaseEvent: events.push_back({e->type, e->key.code, e->key.character, 0}); break;
      case Event::JoystickButtonEvent:
        events.push_back({e->type, e->joyButton.which, e->joyButton.button, e->joyButton.state});
        break;
      case Event::JoystickAxisEvent:
        events.push_back({e->type, e->joyAxis.which, e->joyAxis.axis, e->joyAxis.value});
        break;
      case Event::PointerMoveEvent:
      case Event::PointerButtonPressedEvent:
      case Event::PointerButtonReleasedEvent:
        events.push_back({e->type, e->pointer.x, e->pointer.y, e->pointer.button});
        break;
      default:
        events.push_back({e->type, 0, 0, 0});
        if (e->type == Event::ExitEvent) exited = true;
        break;
    }
    if (onEvent) onEvent(e, this);
  }
};
ScriptedEngine* engine = nullptr;

void push(const SDL_Event& e) {
  SDL_Event copy = e;
  SDL_PushEvent(&copy);
}
void pushKey(Uint8 type, SDLKey sym, SDLMod mod = KMOD_NONE, Uint16 unicode = 0) {
  SDL_Event e;
  memset(&e, 0, sizeof e);
  e.type = type;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  e.key.keysym.unicode = unicode;
  push(e);
}
void pushMouse(Uint8 type, int x, int y, int button) {
  SDL_Event e;
  memset(&e, 0, sizeof e);
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.x = Uint16(x);
    e.motion.y = Uint16(y);
    e.motion.state = Uint8(button);
  } else {
    e.button.x = Uint16(x);
    e.button.y = Uint16(y);
    e.button.button = Uint8(button);
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  }
  push(e);
}
void pushJoyButton(Uint8 type, int which, int button) {
  SDL_Event e;
  memset(&e, 0, sizeof e);
  e.type = type;
  e.jbutton.which = Uint8(which);
  e.jbutton.button = Uint8(button);
  e.jbutton.state = type == SDL_JOYBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  push(e);
}
void pushAxis(int which, int axis, int value) {
  SDL_Event e;
  memset(&e, 0, sizeof e);
  e.type = SDL_JOYAXISMOTION;
  e.jaxis.which = Uint8(which);
  e.jaxis.axis = Uint8(axis);
  e.jaxis.value = Sint16(value);
  push(e);
}
void pushHat(int which, int hat, Uint8 value) {
  SDL_Event e;
  memset(&e, 0, sizeof e);
  e.type = SDL_JOYHATMOTION;
  e.jhat.which = Uint8(which);
  e.jhat.hat = Uint8(hat);
  e.jhat.value = value;
  push(e);
}
void pushType(Uint8 type) {
  SDL_Event e;
  memset(&e, 0, sizeof e);
  e.type = type;
  push(e);
}
void pushResize(int w, int h) {
  SDL_Event e;
  memset(&e, 0, sizeof e);
  e.type = SDL_VIDEORESIZE;
  e.resize.w = w;
  e.resize.h = h;
  push(e);
}

}  // namespace

extern "C" Game::Engine* CreateEngine(Game::Framework* framework, int, char**) {
  engine = new ScriptedEngine(framework);
  return engine;
}

namespace {

class EventTranslationTest : public ::testing::Test {
protected:
  HostRunDirectory where;

  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    script = nullptr;
    onEvent = nullptr;
    ASSERT_NO_FATAL_FAILURE(where.enter());
  }
  void TearDown() override { where.leave(); }
  int run(SDLFramework& host, const char* scale = nullptr) {
    char* argv[] = {const_cast<char*>("skimmer"), const_cast<char*>("-ns"), const_cast<char*>("--scale"),
                    const_cast<char*>(scale), nullptr};
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int status = host.run(scale ? 4 : 2, argv);
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    return status;
  }
};

TEST_F(EventTranslationTest, KeysAndJoystickBecomeGameEvents) {
  script = [](int frame, Game::Engine*) {
    if (frame == 1) {
      pushKey(SDL_KEYDOWN, SDLK_ESCAPE);
      pushKey(SDL_KEYUP, SDLK_ESCAPE);
      pushKey(SDL_KEYDOWN, SDLK_UP);
      // The typed character reaches the game with the key; no modifier does.
      pushKey(SDL_KEYDOWN, SDLK_a, KMOD_LSHIFT, 'A');
      pushKey(SDL_KEYUP, SDLK_a, KMOD_LSHIFT, 'A');  // a release types nothing
      pushKey(SDL_KEYUP, SDLK_LEFT);
      pushJoyButton(SDL_JOYBUTTONDOWN, 0, 3);
      pushJoyButton(SDL_JOYBUTTONUP, 1, 7);
      pushAxis(0, 1, -32768);
      pushAxis(2, 5, 32767);
      pushAxis(0, 0, -1);
      // A hat arrives as two axes of its own, at full deflection or centred.
      pushHat(1, 1, SDL_HAT_LEFTUP);
      pushHat(1, 1, SDL_HAT_CENTERED);
      pushHat(0, 0, SDL_HAT_RIGHTDOWN);
      // The mouse, on the game's frame.
      pushMouse(SDL_MOUSEMOTION, 30, 40, 0);
      pushMouse(SDL_MOUSEBUTTONDOWN, 31, 41, 1);
      pushMouse(SDL_MOUSEBUTTONUP, 32, 42, 1);
      // Ignored kinds.
      pushType(SDL_ACTIVEEVENT);
      pushType(SDL_VIDEOEXPOSE);
      pushType(SDL_USEREVENT);
      pushKey(SDL_KEYDOWN, SDLK_RETURN);
    }
    if (frame == 3) {
      pushType(SDL_QUIT);
      pushKey(SDL_KEYDOWN, SDLK_z);  // after the quit: never handled
    }
  };
  SDLFramework host;
  EXPECT_EQ(run(host), 0);
  const std::vector<Recorded> expected = {
      {Event::KeyPressEvent, 27, 0, 0},         {Event::KeyReleaseEvent, 27, 0, 0},
      {Event::KeyPressEvent, 273, 0, 0},        {Event::KeyPressEvent, 97, 'A', 0},
      {Event::KeyReleaseEvent, 97, 0, 0},       {Event::KeyReleaseEvent, 276, 0, 0},      {Event::JoystickButtonEvent, 0, 3, 1},
      {Event::JoystickButtonEvent, 1, 7, 0},    {Event::JoystickAxisEvent, 0, 1, -32768},
      {Event::JoystickAxisEvent, 2, 5, 32767},  {Event::JoystickAxisEvent, 0, 0, -1},
      {Event::JoystickAxisEvent, 1, 18, -32767}, {Event::JoystickAxisEvent, 1, 19, -32767},
      {Event::JoystickAxisEvent, 1, 18, 0},      {Event::JoystickAxisEvent, 1, 19, 0},
      {Event::JoystickAxisEvent, 0, 16, 32767},  {Event::JoystickAxisEvent, 0, 17, 32767},
      {Event::PointerMoveEvent, 30, 40, 0},      {Event::PointerButtonPressedEvent, 31, 41, 1},
      {Event::PointerButtonReleasedEvent, 32, 42, 1},
      {Event::KeyPressEvent, 13, 0, 0},         {Event::ExitEvent, 0, 0, 0},
  };
  EXPECT_EQ(engine->events, expected);
  EXPECT_EQ(engine->frames, 3);
  EXPECT_EQ(engine->framesAfterExit, 0);
}

TEST_F(EventTranslationTest, TheMouseIsOnTheFrameAtItsScale) {
  // A window three times the frame: the window's pixels by three.
  script = [](int frame, Game::Engine*) {
    if (frame == 1) {
      pushMouse(SDL_MOUSEBUTTONDOWN, 300, 150, 1);
      pushMouse(SDL_MOUSEMOTION, 527, 623, 1);
      pushMouse(SDL_MOUSEBUTTONUP, 2, 5, 3);
    }
    if (frame == 2) pushType(SDL_QUIT);
  };
  SDLFramework host;
  EXPECT_EQ(run(host, "3"), 0);
  const std::vector<Recorded> expected = {
      {Event::PointerButtonPressedEvent, 100, 50, 1},
      {Event::PointerMoveEvent, 175, 207, 1},
      {Event::PointerButtonReleasedEvent, 0, 1, 3},
      {Event::ExitEvent, 0, 0, 0},
  };
  EXPECT_EQ(engine->events, expected);
}

// The window losing the input focus or being minimised is one FocusLostEvent
// (a race pauses into its menu); the mouse leaving it and the focus coming
// back are nothing to the game.
TEST_F(EventTranslationTest, LostFocusBecomesOneEvent) {
  struct Row {
    Uint8 state, gain;
    bool lost;
  };
  const Row rows[] = {{SDL_APPINPUTFOCUS, 0, true},  {SDL_APPINPUTFOCUS, 1, false},
                      {SDL_APPACTIVE, 0, true},      {SDL_APPACTIVE | SDL_APPINPUTFOCUS, 0, true},
                      {SDL_APPMOUSEFOCUS, 0, false}, {SDL_APPMOUSEFOCUS, 1, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "state " << int(row.state) << " gain " << int(row.gain));
    script = [&row](int frame, Game::Engine*) {
      if (frame == 1) {
        SDL_Event e;
        memset(&e, 0, sizeof e);
        e.type = SDL_ACTIVEEVENT;
        e.active.state = row.state;
        e.active.gain = row.gain;
        push(e);
      }
      if (frame == 2) pushType(SDL_QUIT);
    };
    SDLFramework host;
    EXPECT_EQ(run(host), 0);
    std::vector<Recorded> expected;
    if (row.lost) expected.push_back({Event::FocusLostEvent, 0, 0, 0});
    expected.push_back({Event::ExitEvent, 0, 0, 0});
    EXPECT_EQ(engine->events, expected);
  }
}

// The game's own exit() ends the loop after the current iteration: the frame
// of that iteration is still drawn, no ExitEvent is made up.
TEST_F(EventTranslationTest, EngineExitEndsTheLoopAfterTheFrame) {
  script = [](int frame, Game::Engine*) {
    if (frame == 2) {
      pushKey(SDL_KEYDOWN, SDLK_q);
      pushKey(SDL_KEYUP, SDLK_q);
    }
  };
  onEvent = [](Event* e, Game::Engine* self) {
    if (e->type == Event::KeyPressEvent) self->framework->exit();
  };
  SDLFramework host;
  EXPECT_EQ(run(host), 0);
  const std::vector<Recorded> expected = {{Event::KeyPressEvent, 'q', 0, 0}, {Event::KeyReleaseEvent, 'q', 0, 0}};
  EXPECT_EQ(engine->events, expected);
  EXPECT_EQ(engine->frames, 3);
  EXPECT_TRUE(host.done);
}

TEST_F(EventTranslationTest, TheGameDrawsIntoTheScreensOwnPixels) {
  script = [](int frame, Game::Engine*) {
    if (frame == 1) pushResize(321, 99);  // odd: rounded down to 320
    if (frame == 2) pushResize(64, 48);
    if (frame == 3) pushType(SDL_QUIT);
  };
  SDLFramework host;
  EXPECT_EQ(run(host), 0);
  ASSERT_EQ(engine->screens.size(), 3u);
  const int widths[] = {176, 320, 64}, heights[] = {208, 99, 48};
  for (int i = 0; i < 3; i++) {
    SCOPED_TRACE(i);
    const ScriptedEngine::Screen& s = engine->screens[i];
    EXPECT_EQ(s.width, widths[i]);
    EXPECT_EQ(s.height, heights[i]);
    EXPECT_EQ(s.pitch, widths[i] * 2);
    EXPECT_FALSE(s.autoDelete);
    EXPECT_EQ(s.bytesPerPixel, 2);
  }
  // The last surface is the one the host holds, over the screen's pixels, and
  // its rows are exactly as far apart as the screen's.
  EXPECT_EQ(engine->screens[2].surface, host.gameScreen);
  ASSERT_NE(host.screen, nullptr);
  EXPECT_EQ(static_cast<void*>(host.gameScreen->pixels), host.screen->pixels);
  EXPECT_EQ(host.gameScreen->pitch, host.screen->pitch);
  EXPECT_EQ(host.gameScreen->format.rmask, int(host.screen->format->Rmask));
  EXPECT_EQ(host.gameScreen->format.gmask, int(host.screen->format->Gmask));
  EXPECT_EQ(host.gameScreen->format.bmask, int(host.screen->format->Bmask));
}

// "--fps 20" sleeps between frames: ten frames after the first cannot come
// sooner than 450 ms (a lower bound only, which no load on the machine can
// break). "--scale 2" keeps the game's surface in memory at the game's size
// and shows it twice as large.
TEST_F(EventTranslationTest, FrameLimitAndScaledSurface) {
  script = [](int frame, Game::Engine*) {
    if (frame == 11) pushType(SDL_QUIT);
  };
  SDLFramework host;
  char* argv[] = {const_cast<char*>("skimmer"), const_cast<char*>("-ns"),    const_cast<char*>("--fps"),
                  const_cast<char*>("20"),      const_cast<char*>("--scale"), const_cast<char*>("2"),
                  const_cast<char*>("--verbose"), nullptr};
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const Uint32 before = SDL_GetTicks();
  int status = host.run(7, argv);
  const Uint32 elapsed = SDL_GetTicks() - before;
  testing::internal::GetCapturedStderr();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(engine->frames, 11);
  EXPECT_GE(elapsed, 450u);
  ASSERT_EQ(engine->screens.size(), 1u);
  EXPECT_EQ(engine->screens[0].width, 176);
  EXPECT_EQ(engine->screens[0].height, 208);
  ASSERT_NE(host.screen, nullptr);
  EXPECT_EQ(host.screen->w, 352);
  EXPECT_EQ(host.screen->h, 416);
  EXPECT_NE(static_cast<void*>(host.gameScreen->pixels), host.screen->pixels);
  EXPECT_NE(out.find("SDLFramework: 176x208 framebuffer, 16 bits per pixel."), std::string::npos) << out;
}

}  // namespace
