// GamepadTracker: the browser hands out a gamepad's whole state each time it
// is asked; the game wants events when something changes, as the desktop's
// joystick sends them. The tracker keeps the last state it saw and turns a new
// one into axis and button events for what moved.
#pragma once

#include <vector>

#include "engine/Engine.h"

class GamepadTracker {
public:
  enum Limits { MaxAxes = 8, MaxButtons = 32 };

  // Axes from -1 to 1 (left and up negative) become -32767..32767; buttons
  // are pressed or not. Axes and buttons past the limits are ignored. A pad
  // that disappears (connected false) releases everything it held.
  void update(bool connected, const double* axes, int axisCount, const bool* buttons, int buttonCount,
              std::vector<Game::Event>& out);

private:
  int axisValue[MaxAxes] = {};
  bool buttonDown[MaxButtons] = {};
};
