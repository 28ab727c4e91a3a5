// The name entry on its own, over a name field of its own: the letters' cycle
// with an arrow held, the cursor's wrap, typing and Backspace.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "NameEntry.h"

namespace {

constexpr int Length = 8;

// One letter change of the name entry from `from` with up or down held.
struct LetterRow {
  int from;
  bool up, down;
  int to;
};

class NameEntryLetters : public ::testing::TestWithParam<LetterRow> {};

TEST_P(NameEntryLetters, OneChange) {
  const LetterRow& row = GetParam();
  char name[Length] = {static_cast<char>(row.from), 'B', 'C', 'D', 'E', 'F', 'G', 'H'};
  NameEntry entry(name, Length);
  entry.holdUp(row.up);
  entry.holdDown(row.down);
  for (int i = 0; i < NameEntry::RepeatSteps; i++) entry.step();
  EXPECT_EQ(static_cast<unsigned char>(name[0]), static_cast<unsigned char>(row.from));
  entry.step();  // the 17th step changes the letter
  EXPECT_EQ(static_cast<unsigned char>(name[0]), static_cast<unsigned char>(row.to));
  EXPECT_EQ(std::string(name + 1, Length - 1), "BCDEFGH") << "only the letter under the cursor changes";
}

INSTANTIATE_TEST_SUITE_P(
    Table, NameEntryLetters,
    ::testing::Values(LetterRow{'A', true, false, 'B'}, LetterRow{'A', false, true, '@'},
                      LetterRow{'~', true, false, '.'}, LetterRow{'.', false, true, '~'},
                      LetterRow{'/', false, true, '.'}, LetterRow{'A', true, true, 'A'},
                      LetterRow{'~', true, true, '~'},
                      // Bytes outside the cycle (a fresh name's zero byte and
                      // spaces, anything from a hand-edited settings file)
                      // are an empty slot: it starts at 'A' going up and at
                      // 'Z' going down.
                      LetterRow{0, true, false, 'A'}, LetterRow{' ', true, false, 'A'},
                      LetterRow{0, false, true, 'Z'}, LetterRow{' ', false, true, 'Z'},
                      LetterRow{0xc8, true, false, 'A'}, LetterRow{0xc8, false, true, 'Z'},
                      LetterRow{0x7f, true, false, 'A'}, LetterRow{0x7f, false, true, 'Z'}));

Game::Event typed(int code, int character) {
  Game::Event e(Game::Event::KeyPressEvent);
  e.key.code = code;
  e.key.character = character;
  return e;
}

// Typing fills the slots from the cursor and stops on the last; Backspace
// takes back the letter before the cursor, or the first one at the start; a
// key that types nothing is left to the results (false).
TEST(NameEntry, TypingAndBackspace) {
  char name[Length];
  std::fill(name, name + Length, ' ');
  NameEntry entry(name, Length);
  const Game::Event backspace = typed(Game::Event::KeyBackspace, 0);
  for (char c : std::string("Racer.123")) {
    const Game::Event e = typed(c, c);
    EXPECT_TRUE(entry.type(&e)) << c;
  }
  EXPECT_EQ(std::string(name, Length), "Racer.13") << "the ninth letter overwrites the last slot";
  EXPECT_EQ(entry.getCursor(), Length - 1);
  EXPECT_TRUE(entry.type(&backspace));
  EXPECT_EQ(std::string(name, Length), "Racer. 3");
  EXPECT_EQ(entry.getCursor(), Length - 2);
  // Below the cycle's first letter '.', and keys without a character.
  for (const Game::Event& e : {typed('-', '-'), typed('\t', '\t'), typed(Game::Event::KeyUp, 0)}) {
    EXPECT_FALSE(entry.type(&e)) << e.key.code;
  }
  EXPECT_EQ(std::string(name, Length), "Racer. 3");
  entry.begin();
  EXPECT_TRUE(entry.type(&backspace));
  EXPECT_EQ(std::string(name, Length), " acer. 3") << "at the start Backspace clears the first slot";
  EXPECT_EQ(entry.getCursor(), 0);
}

TEST(NameEntry, TheCursorWrapsAtBothEnds) {
  char name[Length] = {};
  NameEntry entry(name, Length);
  entry.moveCursor(-1);
  EXPECT_EQ(entry.getCursor(), Length - 1);
  entry.moveCursor(1);
  EXPECT_EQ(entry.getCursor(), 0);
  for (int i = 0; i < 3; i++) entry.moveCursor(1);
  EXPECT_EQ(entry.getCursor(), 3);
  entry.changeLetter(1);
  EXPECT_EQ(name[3], 'A');
  entry.begin();
  EXPECT_EQ(entry.getCursor(), 0);
}

}  // namespace
