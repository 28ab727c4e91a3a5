#include "NameEntry.h"

#include "BitmapFont.h"
#include "Menu.h"

bool NameEntry::type(const Game::Event* event) {
  const int last = length - 1;
  if (event->key.code == Game::Event::KeyBackspace) {
    // Deletes the letter before the cursor, or the one under it at the start.
    if (cursor > 0 && cursor <= last) cursor--;
    if (cursor >= 0 && cursor <= last) name[cursor] = ' ';
    counter = 0;
    return true;
  }
  const int c = event->key.character;
  if (c != ' ' && (c < LetterFirst || c > LetterLast)) return false;
  if (cursor < 0 || cursor > last) cursor = 0;
  name[cursor] = static_cast<char>(c);
  if (cursor < last) cursor++;
  counter = 0;
  return true;
}

void NameEntry::changeLetter(int delta) {
  counter = 0;
  if (cursor < 0 || cursor >= length) {
    return;
  }
  // An empty slot (the zero byte or the spaces of a fresh name, or anything
  // else outside the cycle) starts at a letter: A going up, Z going down.
  const int held = static_cast<signed char>(name[cursor]);
  int letter = held + delta;
  if (held < LetterFirst || held > LetterLast) {
    letter = delta > 0 ? 'A' : 'Z';
  } else if (letter > LetterLast) {
    letter = LetterFirst;
  } else if (letter < LetterFirst) {
    letter = LetterLast;
  }
  name[cursor] = static_cast<char>(letter);
}

void NameEntry::moveCursor(int direction) {
  if (direction > 0) {
    cursor = cursor >= length - 1 ? 0 : cursor + 1;
  } else if (direction < 0) {
    cursor = cursor <= 0 ? length - 1 : cursor - 1;
  }
}

void NameEntry::step() {
  counter++;
  if (counter <= RepeatSteps) {
    return;
  }
  counter = 0;
  if (upHeld) {
    changeLetter(1);
  }
  if (downHeld) {
    changeLetter(-1);
  }
}

void NameEntry::render(Game::Surface* screen, BitmapFont* font, Menu* menu, Game::Surface::Pixel emphasis) const {
  const unsigned int len = static_cast<unsigned int>(length);
  const unsigned int selectedIndex = static_cast<unsigned int>(cursor);
  int h = static_cast<int>(font->getHeight());
  int pitch = font->getTextWidth("M") + 1;
  int y = (2 * screen->height) / 3;
  int x0 = screen->width / 2 - (static_cast<int>(len) * pitch) / 2;

  menu->dimScreen(screen, y - 2, y + 3 * h + 8);
  // The keys: the name is typed, or picked letter by letter with the arrows.
  const char* keys = "Type it, or Up/Down; Return: done";
  font->renderText(screen, keys, 2, y + 2 * h + 6, emphasis);
  font->renderText(screen, "New Record! Enter name:", 2, y, 0xffff);
  const Game::PixelFormat& f = screen->format;
  // Every channel just below its half.
  const auto half = [](int size) { return size > 1 ? (1u << (size - 1)) - 1u : 0u; };
  const auto grey = static_cast<Game::Surface::Pixel>((half(f.rsize) << f.rshift) | (half(f.gsize) << f.gshift) |
                                                      (half(f.bsize) << f.bshift));
  for (unsigned int i = 0; i < len; i++) {
    // Every letter of the cycle ('.' to '~') is drawn as itself; an empty
    // slot (a space, or a byte the font has no glyph for) shows nothing over
    // its line, so it cannot be taken for a letter.
    const int x = x0 + static_cast<int>(i) * pitch;
    char letter[2] = {name[i], 0};
    if (letter[0] >= '!' && letter[0] <= '~') {
      font->renderText(screen, letter, x, y + h + 2, i == selectedIndex ? emphasis : 0xffff);
    }
    // The slot's line: the cursor's in the emphasis colour, the others grey.
    const int lineY = y + 2 * h + 3;
    for (int col = x; col < x + pitch - 1; col++) {
      if (col >= 0 && col < screen->width && lineY >= 0 && lineY < screen->height) {
        screen->pixels[lineY * screen->width + col] = i == selectedIndex ? emphasis : grey;
      }
    }
  }
}
