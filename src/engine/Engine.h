// The platform layer: what the host offers the game (Framework), what the
// game offers the host (Engine), and the records that pass between them.
//
// Not to be confused: this folder is the interface, not the game. The game is
// GameEngine (src/game), the one Engine; the hosts are src/framework/* (SDL,
// headless, browser), each a Framework.
//
// Conventions used across the game: pixels are 16-bit words in the screen's
// channel layout (value 0 is transparent); samples are signed 8- or 16-bit;
// key codes are the host's key symbols (Event::Key names those the game
// acts on).
#pragma once

#include "engine/Audio.h"
#include "engine/Video.h"

namespace Game {

struct Event {
  enum Type : int32_t {
    NullEvent = 0,
    KeyPressEvent = 1,
    KeyReleaseEvent = 2,
    KeyEvent = 3,
    PointerMoveEvent = 4,
    PointerButtonPressedEvent = 5,
    PointerButtonReleasedEvent = 6,
    ExitEvent = 7,
    JoystickButtonEvent = 8,
    JoystickAxisEvent = 9,
    // The player looked away: the window lost the focus or the page was
    // hidden. No fields; the host sends it once, when it happens.
    FocusLostEvent = 10,
  };

  // A joystick's hat arrives as two axes of its own, numbered from here
  // (hat h: x as axis HatAxisBase + 2h, y as the next), at full deflection
  // or centred; left and up are negative, as on a stick.
  static constexpr int32_t HatAxisBase = 16;

  // The key codes the game's screens act on, as key.code carries them.
  enum Key : int32_t {
    KeyBackspace = 8,
    KeyReturn = 13,
    KeyEscape = 27,
    KeyA = 97,
    KeyR = 114,
    KeyZ = 122,
    KeyUp = 273,
    KeyDown = 274,
    KeyRight = 275,
    KeyLeft = 276,
  };

  Type type;
  union {
    // character: what a key press typed (its Unicode code point, with the
    // shift and layout applied), 0 for none (a key release, an arrow, a
    // button made into a key).
    struct { int32_t code, character; } key;
    struct { int32_t x, y, button; } pointer;
    struct { int32_t which, button, state; } joyButton;
    struct { int32_t which, axis, value; } joyAxis;
  };

  explicit Event(Type t) : type(t), pointer{0, 0, 0} {}
};

class Framework {
public:
  virtual ~Framework() {}
  virtual void exit() = 0;
  virtual unsigned int getTickCount() = 0;
  virtual unsigned int getTicksPerSecond() = 0;
  // Maps a data-relative file name to a path to open. The result may live in
  // a buffer that the next call overwrites.
  virtual const char* findResource(const char* name, bool mustExist);
  virtual Surface* loadImage(const char* name, PixelFormat* pf);
  virtual SampleChunk* loadSample(const char* name, SampleFormat* sf);
  // Threads the game may draw a frame with, the calling thread included
  // (1: the calling thread alone).
  virtual int getRenderThreads();
};

class Engine {
public:
  Framework* framework;

  explicit Engine(Framework* f) : framework(f) {}
  virtual ~Engine() {}
  virtual void renderVideo(Surface* screen);
  virtual void renderAudio(SampleChunk* sample);
  virtual void handleEvent(Event* event);
  virtual void configureVideo(Surface* screen);
  virtual void configureAudio(SampleChunk* sample);
  // The player's race time so far in ms, -1 when no race runs: for a host's
  // own checks (the page's test of a paused race).
  virtual int playerRaceTime() { return -1; }
  // Whether the screen showing takes a finger on the picture as a pointer
  // (dragging what it touches) rather than as the touch controls' keys.
  virtual bool wantsPointer() { return false; }
};

}  // namespace Game

// Defined by the game and exported under its plain symbol name; the host calls
// it once, with its whole command line.
extern "C" Game::Engine* CreateEngine(Game::Framework* framework, int argc, char** argv);
// Defined by the game too: answers a request of the command line that needs
// no screen and no game (the listings of --list-tracks and --list-cars) on
// standard output. Returns the exit status, or -1 when there is none to
// answer and the host goes on to CreateEngine.
extern "C" int AnswerCommandLine(Game::Framework* framework, int argc, char** argv);
