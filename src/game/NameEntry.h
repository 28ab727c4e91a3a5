// NameEntry: the name a new record is kept under, typed on the results or
// picked letter by letter with the arrows. It edits a fixed field of the
// player's name in place (Environment::playerName: not terminated when every
// slot is used) and keeps only the cursor and the held arrows.
#pragma once

#include "engine/Engine.h"

class BitmapFont;
class Menu;

class NameEntry {
public:
  // The letters cycle through '.' to '~'.
  static constexpr int LetterFirst = '.';
  static constexpr int LetterLast = '~';
  // Holding an arrow changes the letter again every this many steps and one.
  static constexpr int RepeatSteps = 16;

  NameEntry() = default;
  NameEntry(char* name, int length) : name(name), length(length) {}
  // The field edited; set once it exists.
  void attach(char* field, int size) {
    name = field;
    length = size;
  }

  // The results open with the cursor on the first slot.
  void begin() { cursor = 0; }
  // A typed character or Backspace; false for a key that types nothing here.
  bool type(const Game::Event* event);
  // Moves the letter under the cursor one step along the cycle.
  void changeLetter(int delta);
  // One slot right (+1) or left (-1), wrapping at the ends.
  void moveCursor(int direction);
  void holdUp(bool held) { upHeld = held; }
  void holdDown(bool held) { downHeld = held; }
  // A race step: a held arrow repeats its change.
  void step();

  int getCursor() const { return cursor; }

  // The dialog: its title, the slots with the cursor's in the emphasis
  // colour, and the keys; over a dimmed band of the menu's screen.
  void render(Game::Surface* screen, BitmapFont* font, Menu* menu, Game::Surface::Pixel emphasis) const;

private:
  char* name = nullptr;
  int length = 0;
  int cursor = 0;
  int counter = 0;  // steps since the last change
  bool upHeld = false, downHeld = false;
};
