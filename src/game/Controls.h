// Controls: the player's own keys and gamepad buttons for the six race
// actions, and the gamepad's stick and hat as arrow keys.
//
// The game's screens understand the original keys only (A thrusts and
// selects, Z brakes and goes back, Escape opens the race menu, the arrows
// steer and move through menus). Controls turns whatever the player pressed
// into those keys before any screen sees it, so every screen works with a
// rebound key or a gamepad without knowing about either.
//
// Bindings live in "controls.tag" beside the settings, one tag per action
// (id = action, 8 bytes: key code and button index, little-endian 32-bit),
// so the settings file keeps its own fixed layout.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/Engine.h"

class WriteTagFile;

class Controls {
public:
  enum Action {
    SteerLeft = 0,
    SteerRight = 1,
    Thrust = 2,
    Brake = 3,
    MenuAction = 4,
    SelfDriving = 5,
    ActionCount = 6,
  };

  enum Limits {
    NoButton = -1,
    MaxButton = 31,
    MaxKey = 0xffff,
    // The stick must pass this far from centre to press a direction and come
    // back inside DeadZone to release it, so a worn stick does not chatter.
    PressThreshold = 16384,
    DeadZone = 8000,
  };

  Controls();

  void reset();
  int getKey(Action action) const { return keys[action]; }
  int getButton(Action action) const { return buttons[action]; }
  // Binds code to the action; an action that held it takes the action's old
  // key instead, so no key ever does two things.
  void bindKey(Action action, int code);
  void bindButton(Action action, int button);

  // The key the game's screens know the action by.
  static int gameKey(Action action);
  static const char* actionName(Action action);
  // "Left", "Escape", "F5", "a" ... for the help and controls screens.
  static void describeKey(int code, char* out, size_t size);
  static void describeButton(int button, char* out, size_t size);

  // Turns one input event into up to two events for the game (a stick that
  // swings from left to right releases one arrow and presses the other).
  // Keys of actions bound elsewhere are dropped while racing, so the old key
  // stops steering once the player chose another; in menus they still
  // navigate. Returns the number of events written to out.
  int translate(const Game::Event& in, bool racing, Game::Event out[2]);
  // Forgets the stick and hat positions (a new screen starts centred).
  void releaseAll();

  // False (bindings unchanged from what came before the damage) when the
  // file is missing or damaged; bad values are skipped, never taken. A file
  // that is there but not whole (no tag file, a tag cut short or unknown)
  // sets *damaged.
  bool load(const char* path, bool* damaged = nullptr);
  bool save(const char* path) const;
  // The tags of the bindings file, into a file being written.
  bool write(WriteTagFile& file) const;

private:
  int keys[ActionCount];
  int buttons[ActionCount];
  // Direction (-1, 0, 1) of the stick's two axes and the hat's two axes.
  int direction[4];

  int translateAxis(int slot, int32_t value, int negativeKey, int positiveKey, Game::Event out[2]);
};
