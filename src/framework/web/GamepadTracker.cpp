/*
 * Compares a pad reading with the remembered one and appends an event for each slot that differs,
 * axes before buttons. Missing slots read as zero or released, so a lost pad goes through the same
 * loops.
 */
#include "framework/web/GamepadTracker.h"

namespace {

// NaN fails the first comparison too; v == v then sends it to 0. The cast truncates: 0.5 gives
// 16383.
int toAxis(double v) {
  // NaN and out-of-range readings from a strange pad are held to the range.
  if (!(v > -1.0)) return v == v ? -32767 : 0;
  if (v >= 1.0) return 32767;
  return int(v * 32767.0);
}

}  // namespace

void GamepadTracker::update(bool connected, const double* axes, int axisCount, const bool* buttons, int buttonCount,
                            std::vector<Game::Event>& out) {
  if (!connected || !axes) axisCount = 0;
  if (!connected || !buttons) buttonCount = 0;
  for (int a = 0; a < MaxAxes; a++) {
    const int v = a < axisCount ? toAxis(axes[a]) : 0;
    if (v == axisValue[a]) continue;
    axisValue[a] = v;
    Game::Event e(Game::Event::JoystickAxisEvent);
    e.joyAxis.which = 0;
    e.joyAxis.axis = a;
    e.joyAxis.value = v;
    out.push_back(e);
  }
  for (int b = 0; b < MaxButtons; b++) {
    const bool down = b < buttonCount && buttons[b];
    if (down == buttonDown[b]) continue;
    buttonDown[b] = down;
    Game::Event e(Game::Event::JoystickButtonEvent);
    e.joyButton.which = 0;
    e.joyButton.button = b;
    e.joyButton.state = down ? 1 : 0;
    out.push_back(e);
  }
}
