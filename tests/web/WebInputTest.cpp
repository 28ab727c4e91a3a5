// The browser host's input: key names to the desktop's codes, touches to
// keys with the player's bindings, and gamepad states to events.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Controls.h"
#include "framework/web/GamepadTracker.h"
#include "framework/web/TouchControls.h"
#include "framework/web/TouchPointer.h"
#include "framework/web/WebKeys.h"

namespace {

struct KeyCase {
  const char* key;
  const char* code;
  int expected;
};

TEST(WebKeysTest, BrowserKeysGiveTheDesktopCodes) {
  const KeyCase cases[] = {
      // the game's own keys
      {"Enter", "Enter", 13},
      {"Escape", "Escape", 27},
      {"ArrowUp", "ArrowUp", 273},
      {"ArrowDown", "ArrowDown", 274},
      {"ArrowRight", "ArrowRight", 275},
      {"ArrowLeft", "ArrowLeft", 276},
      {"a", "KeyA", 97},
      {"z", "KeyZ", 122},
      {"r", "KeyR", 114},
      // letters come lowercase with shift or caps lock, as on the desktop
      {"A", "KeyA", 97},
      {"Z", "KeyZ", 122},
      // the digit row gives its digit even shifted; other printables as typed
      {"1", "Digit1", 49},
      {"!", "Digit1", 49},
      {")", "Digit0", 48},
      {" ", "Space", 32},
      {".", "Period", 46},
      {"~", "Backquote", 126},
      // a layout that puts another letter on the key: the letter it types
      {"q", "KeyA", 113},
      // editing and function keys
      {"Backspace", "Backspace", 8},
      {"Tab", "Tab", 9},
      {"Delete", "Delete", 127},
      {"Home", "Home", 278},
      {"PageDown", "PageDown", 281},
      {"F1", "F1", 282},
      {"F9", "F9", 290},
      {"F10", "F10", 291},
      {"F12", "F12", 293},
      {"F15", "F15", 296},
      // the keypad and the two sides of a modifier by position
      {"4", "Numpad4", 260},
      {"ArrowLeft", "Numpad4", 260},
      {"Enter", "NumpadEnter", 271},
      {"Shift", "ShiftLeft", 304},
      {"Shift", "ShiftRight", 303},
      {"Control", "ControlLeft", 306},
      {"Alt", "AltRight", 307},
      // keys the game has no code for
      {"F16", "F16", 0},
      {"F0", "F0", 0},
      {"F1x", "", 0},
      {"Dead", "Quote", 0},
      {"é", "Quote", 0},
      {"Unidentified", "", 0},
      {"", "", 0},
      {nullptr, nullptr, 0},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(WebKeys::codeFor(c.key, c.code), c.expected)
        << "key " << (c.key ? c.key : "(null)") << " code " << (c.code ? c.code : "(null)");
  }
}

// What a key types into the name entry: one printable character as the
// browser gives it (shift applied), nothing for a named key or another script.
TEST(WebKeysTest, OnePrintableCharacterIsTyped) {
  struct Case {
    const char* key;
    int expected;
  } cases[] = {{"a", 'a'}, {"A", 'A'}, {"5", '5'}, {"~", '~'}, {" ", ' '}, {"Enter", 0},
               {"ArrowLeft", 0}, {"é", 0}, {"", 0}, {nullptr, 0}};
  for (const Case& c : cases) EXPECT_EQ(WebKeys::characterFor(c.key), c.expected) << (c.key ? c.key : "(null)");
}

struct ZoneCase {
  double x, y;
  TouchControls::Zone expected;
};

TEST(TouchControlsTest, ThirdsSteerAndTheMiddleMovesThroughMenus) {
  // A picture of 528 x 624 (the game's 176 x 208 at three times).
  const double w = 528, h = 624;
  const ZoneCase cases[] = {
      {0, 0, TouchControls::SteerLeftZone},
      {175.9, 623, TouchControls::SteerLeftZone},
      {176, 10, TouchControls::MenuUpZone},
      {300, 311.9, TouchControls::MenuUpZone},
      {300, 312, TouchControls::MenuDownZone},
      {351.9, 600, TouchControls::MenuDownZone},
      {352, 10, TouchControls::SteerRightZone},
      {527.9, 623.9, TouchControls::SteerRightZone},
      // off the picture
      {528, 10, TouchControls::NoZone},
      {10, 624, TouchControls::NoZone},
      {-1, 10, TouchControls::NoZone},
      {10, -0.5, TouchControls::NoZone},
      {std::numeric_limits<double>::quiet_NaN(), 10, TouchControls::NoZone},
  };
  for (const ZoneCase& c : cases) EXPECT_EQ(TouchControls::zoneAt(c.x, c.y, w, h), c.expected) << c.x << "," << c.y;
  // A picture not laid out yet has no zones.
  EXPECT_EQ(TouchControls::zoneAt(0, 0, 0, 0), TouchControls::NoZone);
  EXPECT_EQ(TouchControls::zoneAt(0, 0, -5, 10), TouchControls::NoZone);
}

TEST(TouchControlsTest, TouchesPressThePlayersKeys) {
  Controls controls;
  EXPECT_EQ(TouchControls::keyFor(TouchControls::SteerLeftZone, controls), 276);
  EXPECT_EQ(TouchControls::keyFor(TouchControls::SteerRightZone, controls), 275);
  EXPECT_EQ(TouchControls::keyFor(TouchControls::MenuUpZone, controls), 273);
  EXPECT_EQ(TouchControls::keyFor(TouchControls::MenuDownZone, controls), 274);
  EXPECT_EQ(TouchControls::keyFor(TouchControls::NoZone, controls), 0);
  EXPECT_EQ(TouchControls::keyForButton(Controls::Thrust, controls), 'a');
  EXPECT_EQ(TouchControls::keyForButton(Controls::Brake, controls), 'z');
  EXPECT_EQ(TouchControls::keyForButton(Controls::MenuAction, controls), 27);
  // Every action has a button: the page's touch controls do all the keys do.
  EXPECT_EQ(TouchControls::keyForButton(Controls::SelfDriving, controls), 'r');
  EXPECT_EQ(TouchControls::keyForButton(Controls::SteerLeft, controls), 276);
  EXPECT_EQ(TouchControls::keyForButton(Controls::SteerRight, controls), 275);
  EXPECT_EQ(TouchControls::keyForButton(Controls::Action(-1), controls), 0);
  EXPECT_EQ(TouchControls::keyForButton(Controls::ActionCount, controls), 0);

  // Rebound keys follow the player's choice; the menu arrows stay.
  controls.bindKey(Controls::SteerLeft, 'j');
  controls.bindKey(Controls::SteerRight, 'l');
  controls.bindKey(Controls::Thrust, 'k');
  controls.bindKey(Controls::Brake, 32);
  controls.bindKey(Controls::MenuAction, 'p');
  controls.bindKey(Controls::SelfDriving, 'g');
  EXPECT_EQ(TouchControls::keyFor(TouchControls::SteerLeftZone, controls), 'j');
  EXPECT_EQ(TouchControls::keyFor(TouchControls::SteerRightZone, controls), 'l');
  EXPECT_EQ(TouchControls::keyFor(TouchControls::MenuUpZone, controls), 273);
  EXPECT_EQ(TouchControls::keyForButton(Controls::Thrust, controls), 'k');
  EXPECT_EQ(TouchControls::keyForButton(Controls::Brake, controls), 32);
  EXPECT_EQ(TouchControls::keyForButton(Controls::MenuAction, controls), 'p');
  EXPECT_EQ(TouchControls::keyForButton(Controls::SelfDriving, controls), 'g');
  EXPECT_EQ(TouchControls::keyForButton(Controls::SteerLeft, controls), 'j');
}

struct PadEvent {
  Game::Event::Type type;
  int index;  // axis or button
  int value;  // axis value or button state
};

std::vector<PadEvent> describe(const std::vector<Game::Event>& events) {
  std::vector<PadEvent> out;
  for (const Game::Event& e : events) {
    if (e.type == Game::Event::JoystickAxisEvent) {
      EXPECT_EQ(e.joyAxis.which, 0);
      out.push_back({e.type, e.joyAxis.axis, e.joyAxis.value});
    } else {
      EXPECT_EQ(e.type, Game::Event::JoystickButtonEvent);
      EXPECT_EQ(e.joyButton.which, 0);
      out.push_back({e.type, e.joyButton.button, e.joyButton.state});
    }
  }
  return out;
}

void expectEvents(const std::vector<Game::Event>& events, const std::vector<PadEvent>& expected, int step) {
  const std::vector<PadEvent> got = describe(events);
  ASSERT_EQ(got.size(), expected.size()) << "step " << step;
  for (size_t i = 0; i < got.size(); i++) {
    EXPECT_EQ(got[i].type, expected[i].type) << "step " << step << " event " << i;
    EXPECT_EQ(got[i].index, expected[i].index) << "step " << step << " event " << i;
    EXPECT_EQ(got[i].value, expected[i].value) << "step " << step << " event " << i;
  }
}

TEST(GamepadTrackerTest, OnlyChangesBecomeEvents) {
  const auto Axis = Game::Event::JoystickAxisEvent;
  const auto Button = Game::Event::JoystickButtonEvent;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Step {
    bool connected;
    std::vector<double> axes;
    std::vector<bool> buttons;
    std::vector<PadEvent> expected;
  };
  const std::vector<Step> steps = {
      // a pad at rest says nothing
      {true, {0, 0}, {false, false}, {}},
      // the stick to the left, button 0 pressed
      {true, {-1, 0}, {true, false}, {{Axis, 0, -32767}, {Button, 0, 1}}},
      // the same state again: nothing
      {true, {-1, 0}, {true, false}, {}},
      // half down, button 0 released, button 1 pressed
      {true, {-1, 0.5}, {false, true}, {{Axis, 1, 16383}, {Button, 0, 0}, {Button, 1, 1}}},
      // readings past the range are held to it; NaN reads as centred
      {true, {-3, nan}, {false, true}, {{Axis, 1, 0}}},
      {true, {2, 0}, {false, true}, {{Axis, 0, 32767}}},
      // a button past the limit is ignored
      {true, std::vector<double>{1, 0}, std::vector<bool>(40, false), {{Button, 1, 0}}},
      // the pad goes away: everything it held is let go
      {false, {1, 0}, {true}, {{Axis, 0, 0}}},
  };
  GamepadTracker tracker;
  int index = 0;
  for (const Step& s : steps) {
    bool buttons[64] = {};
    for (size_t i = 0; i < s.buttons.size(); i++) buttons[i] = s.buttons[i];
    std::vector<Game::Event> events;
    tracker.update(s.connected, s.axes.data(), int(s.axes.size()), buttons, int(s.buttons.size()), events);
    expectEvents(events, s.expected, index++);
  }
}

TEST(GamepadTrackerTest, APadWithManyControlsIsReadUpToTheLimits) {
  GamepadTracker tracker;
  double axes[12];
  bool buttons[40];
  for (double& a : axes) a = 1;
  for (bool& b : buttons) b = true;
  std::vector<Game::Event> events;
  tracker.update(true, axes, 12, buttons, 40, events);
  EXPECT_EQ(events.size(), size_t(GamepadTracker::MaxAxes + GamepadTracker::MaxButtons));
  // A disconnect releases exactly what was held.
  events.clear();
  tracker.update(false, nullptr, 0, nullptr, 0, events);
  EXPECT_EQ(events.size(), size_t(GamepadTracker::MaxAxes + GamepadTracker::MaxButtons));
  for (const Game::Event& e : events) {
    if (e.type == Game::Event::JoystickAxisEvent) EXPECT_EQ(e.joyAxis.value, 0);
    else EXPECT_EQ(e.joyButton.state, 0);
  }
}

TEST(TouchPointerTest, TheFirstFingerIsThePointerOnTheFrame) {
  using E = Game::Event;
  // Touches on a picture shown 528 x 624 (three times 176 x 208).
  struct Step {
    int id;
    double x, y;
    bool down;
    bool made;
    E::Type type;
    int px, py;
  } steps[] = {
      {7, 0, 0, false, false, E::NullEvent, 0, 0},                     // a lift with no finger down
      {7, 300, 150, true, true, E::PointerButtonPressedEvent, 100, 50},  // the first finger
      {8, 30, 30, true, false, E::NullEvent, 0, 0},                    // a second one is not the pointer
      {7, 303, 162, true, true, E::PointerMoveEvent, 101, 54},
      {7, 9999, -5, true, true, E::PointerMoveEvent, 175, 0},          // held to the picture's edges
      {8, 30, 30, false, false, E::NullEvent, 0, 0},
      {7, 303, 162, false, true, E::PointerButtonReleasedEvent, 101, 54},
      {8, 3, 6, true, true, E::PointerButtonPressedEvent, 1, 2},      // then any finger may be
  };
  TouchPointer pointer;
  for (const Step& s : steps) {
    E e(E::NullEvent);
    const bool made = pointer.translate(s.id, s.x, s.y, 528, 624, s.down, 176, 208, e);
    ASSERT_EQ(made, s.made) << s.id << " at " << s.x << "," << s.y;
    if (!made) continue;
    EXPECT_EQ(e.type, s.type);
    EXPECT_EQ(e.pointer.x, s.px);
    EXPECT_EQ(e.pointer.y, s.py);
  }
  // A picture of no size yet, or a position that is no number, lands in
  // the corner.
  TouchPointer fresh;
  E e(E::NullEvent);
  ASSERT_TRUE(fresh.translate(1, 50, std::numeric_limits<double>::quiet_NaN(), 0, 624, true, 176, 208, e));
  EXPECT_EQ(e.pointer.x, 0);
  EXPECT_EQ(e.pointer.y, 0);
}

}  // namespace
