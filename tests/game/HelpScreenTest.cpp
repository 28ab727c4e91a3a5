// The help's page turning on its own: each key from each page, which page
// it leads to and whether it leaves the help.
#include <gtest/gtest.h>

#include "Controls.h"
#include "HelpScreen.h"

namespace {

using Key = Game::Event::Key;

Game::Event press(int code) {
  Game::Event e(Game::Event::KeyPressEvent);
  e.key.code = code;
  return e;
}

// Right and Left stop at the last and first page instead of wrapping; Return and A go forward from
// page 0 but leave from page 1. Leaving keeps the page number.
TEST(HelpScreen, KeysTurnThePagesAndLeave) {
  const struct {
    int fromPage;
    int key;
    int toPage;
    bool leaves;
  } rows[] = {
      {0, Key::KeyReturn, 1, false}, {0, Key::KeyA, 1, false},     {0, Key::KeyRight, 1, false},
      {0, Key::KeyLeft, 0, false},   {0, Key::KeyEscape, 0, true}, {0, Key::KeyZ, 0, true},
      {0, Key::KeyUp, 0, false},     {1, Key::KeyReturn, 1, true}, {1, Key::KeyA, 1, true},
      {1, Key::KeyRight, 1, false},  {1, Key::KeyLeft, 0, false},  {1, Key::KeyEscape, 1, true},
  };
  Controls controls;
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "page " << row.fromPage << ", key " << row.key);
    // A new screen for each row, so no page turned in one row carries into the next.
    HelpScreen help(nullptr, controls);
    const Game::Event turn = press(Key::KeyRight);
    // Row {1, KeyLeft, 0, false} presses Right once to reach page 1, then its own key goes back to
    // 0.
    for (int i = 0; i < row.fromPage; i++) ASSERT_FALSE(help.handleEvent(&turn));
    ASSERT_EQ(help.getPage(), row.fromPage);
    const Game::Event key = press(row.key);
    EXPECT_EQ(help.handleEvent(&key), row.leaves);
    EXPECT_EQ(help.getPage(), row.toPage);
  }
  // A release turns nothing.
  HelpScreen help(nullptr, controls);
  Game::Event release(Game::Event::KeyReleaseEvent);
  // Pressed, Return would lead from page 0 to 1, so a release wrongly handled would show.
  release.key.code = Key::KeyReturn;
  EXPECT_FALSE(help.handleEvent(&release));
  EXPECT_EQ(help.getPage(), 0);
}

}  // namespace
