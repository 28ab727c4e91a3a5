// TouchPointer: a finger on the picture as the game's pointer, for the
// screens that take one (Engine::wantsPointer): the first finger down
// presses, moves while it stays down and releases when it lifts; other
// fingers meanwhile are not the pointer.
#pragma once

#include "engine/Engine.h"

class TouchPointer {
public:
  // The event a touch of finger `id` at (x, y) on a picture shown
  // width x height (any unit) makes on a frame of frameWidth x frameHeight
  // pixels; false when it makes none.
  bool translate(int id, double x, double y, double width, double height, bool down, int frameWidth,
                 int frameHeight, Game::Event& out);
  // Forgets the finger (the screen stopped taking the pointer).
  void reset() { finger = -1; }

private:
  int finger = -1;
};
