/*
 * Rewrites input events into the fixed keys of defaultKeys, using two tables, keys and buttons,
 * indexed by action. translate() is the way in: keys and buttons are looked up in the tables,
 * while stick and hat movements go to translateAxis(), which remembers each axis's last direction
 * and reports changes. bindKey() and bindButton() swap bindings to avoid conflicts, and load()
 * applies stored values through them. Saving writes one tag per action, in the order of the Action
 * enum.
 */
#include "Controls.h"

#include <cstdio>
#include <cstring>

#include "ByteOrder.h"
#include "TagFile.h"

namespace {

// Every input becomes one of the keys the game's screens act on.
using E = Game::Event;

// These serve both as the initial bindings and as the keys sent to the screens, so changing an
// entry changes both. The order must match the Action enum.
const int defaultKeys[Controls::ActionCount] = {E::KeyLeft, E::KeyRight, E::KeyA, E::KeyZ, E::KeyEscape, E::KeyR};
// The usual pad: the bottom face button thrusts and selects, the right one
// brakes and goes back, the top one toggles self-driving, Start opens the
// menu. Steering is the stick's and the hat's.
const int defaultButtons[Controls::ActionCount] = {Controls::NoButton, Controls::NoButton, 0, 1, 7, 3};

const char* const actionNames[Controls::ActionCount] = {"Steer left", "Steer right", "Thrust",
                                                        "Brake",      "Menu",        "Self-driving"};

Game::Event keyEvent(bool pressed, int code) {
  Game::Event e(pressed ? Game::Event::KeyPressEvent : Game::Event::KeyReleaseEvent);
  e.key.code = code;
  return e;
}

}  // namespace

Controls::Controls() { reset(); }

void Controls::reset() {
  for (int i = 0; i < ActionCount; i++) {
    keys[i] = defaultKeys[i];
    buttons[i] = defaultButtons[i];
  }
  releaseAll();
}

// Sends no release events. A stick still held past the threshold presses its arrow again at its
// next axis event.
void Controls::releaseAll() {
  for (int& d : direction) d = 0;
}

void Controls::bindKey(Action action, int code) {
  if (action < 0 || action >= ActionCount || code <= 0 || code > MaxKey) return;
  // Must run before the new key is stored, as it hands over the action's old one. With Thrust on A
  // and Brake on Z, binding Z to Thrust leaves Brake on A.
  for (int i = 0; i < ActionCount; i++) {
    if (i != action && keys[i] == code) keys[i] = keys[action];
  }
  keys[action] = code;
}

void Controls::bindButton(Action action, int button) {
  if (action < 0 || action >= ActionCount || button < NoButton || button > MaxButton) return;
  for (int i = 0; i < ActionCount; i++) {
    // NoButton may be shared by several actions, so it is not swapped. Giving button 0 to Steer
    // left, which has none by default, leaves Thrust without a button.
    if (i != action && button != NoButton && buttons[i] == button) buttons[i] = buttons[action];
  }
  buttons[action] = button;
}

int Controls::gameKey(Action action) { return defaultKeys[action]; }

const char* Controls::actionName(Action action) { return actionNames[action]; }

void Controls::describeKey(int code, char* out, size_t size) {
  if (!out || size == 0) return;
  const char* name = nullptr;
  switch (code) {
    case 8: name = "Backspace"; break;
    case 9: name = "Tab"; break;
    case E::KeyReturn: name = "Return"; break;
    case E::KeyEscape: name = "Escape"; break;
    case 32: name = "Space"; break;
    case 127: name = "Delete"; break;
    case E::KeyUp: name = "Up"; break;
    case E::KeyDown: name = "Down"; break;
    case E::KeyRight: name = "Right"; break;
    case E::KeyLeft: name = "Left"; break;
    case 303: name = "Right Shift"; break;
    case 304: name = "Left Shift"; break;
    case 305: name = "Right Ctrl"; break;
    case 306: name = "Left Ctrl"; break;
    case 307: name = "Right Alt"; break;
    case 308: name = "Left Alt"; break;
    default: break;
  }
  if (name) {
    snprintf(out, size, "%s", name);
  } else if (code > 32 && code < 127) {
    // Letters as the player sees them on the key cap.
    int c = code >= 'a' && code <= 'z' ? code - 'a' + 'A' : code;
    snprintf(out, size, "%c", c);
  } else if (code >= 256 && code <= 265) {
    snprintf(out, size, "Keypad %d", code - 256);
  } else if (code >= 282 && code <= 296) {
    // Code 282 gives "F1" and 296 gives "F15".
    snprintf(out, size, "F%d", code - 281);
  } else {
    snprintf(out, size, "Key %d", code);
  }
}

void Controls::describeButton(int button, char* out, size_t size) {
  if (!out || size == 0) return;
  if (button == NoButton) {
    snprintf(out, size, "-");
  } else {
    // Shown counting from 1, so button 0 reads "Button 1".
    snprintf(out, size, "Button %d", button + 1);
  }
}

int Controls::translateAxis(int slot, int32_t value, int negativeKey, int positiveKey, Game::Event out[2]) {
  // Starts from the remembered direction, so a value between the dead zone and the threshold
  // changes nothing. From centre, 20000 presses the positive key, 10000 keeps it held and 7000
  // releases it.
  int now = direction[slot];
  if (value <= -PressThreshold) {
    now = -1;
  } else if (value >= PressThreshold) {
    now = 1;
  } else if (value > -DeadZone && value < DeadZone) {
    now = 0;
  }
  const int before = direction[slot];
  if (now == before) return 0;
  direction[slot] = now;
  int count = 0;
  // The release goes first, so opposite arrows are not held together. A jump from 20000 to -20000
  // writes both events and returns 2.
  if (before != 0) out[count++] = keyEvent(false, before < 0 ? negativeKey : positiveKey);
  if (now != 0) out[count++] = keyEvent(true, now < 0 ? negativeKey : positiveKey);
  return count;
}

int Controls::translate(const Game::Event& in, bool racing, Game::Event out[2]) {
  switch (in.type) {
    case Game::Event::KeyPressEvent:
    case Game::Event::KeyReleaseEvent: {
      const int code = in.key.code;
      for (int i = 0; i < ActionCount; i++) {
        if (keys[i] == code) {
          out[0] = keyEvent(in.type == Game::Event::KeyPressEvent, defaultKeys[i]);
          // A bound letter still types itself into a name.
          out[0].key.character = in.key.character;
          return 1;
        }
      }
      // Reached when no action is bound to this key. With Thrust moved from A to Space, Space
      // arrives as A, while A itself is dropped in a race but still passes in menus.
      if (racing) {
        for (int i = 0; i < ActionCount; i++) {
          if (defaultKeys[i] == code) return 0;
        }
      }
      out[0] = in;
      return 1;
    }
    case Game::Event::JoystickButtonEvent:
      for (int i = 0; i < ActionCount; i++) {
        if (buttons[i] != NoButton && buttons[i] == in.joyButton.button) {
          out[0] = keyEvent(in.joyButton.state != 0, defaultKeys[i]);
          return 1;
        }
      }
      return 0;
    case Game::Event::JoystickAxisEvent: {
      const int32_t axis = in.joyAxis.axis;
      // Stick and hat axes each have their own direction slot, so a centred hat does not release
      // an arrow the stick holds. The arrows are sent directly, whatever keys are bound to
      // steering.
      if (axis == 0) return translateAxis(0, in.joyAxis.value, E::KeyLeft, E::KeyRight, out);
      if (axis == 1) return translateAxis(1, in.joyAxis.value, E::KeyUp, E::KeyDown, out);
      if (axis == Game::Event::HatAxisBase) return translateAxis(2, in.joyAxis.value, E::KeyLeft, E::KeyRight, out);
      if (axis == Game::Event::HatAxisBase + 1) return translateAxis(3, in.joyAxis.value, E::KeyUp, E::KeyDown, out);
      return 0;
    }
    default:
      out[0] = in;
      return 1;
  }
}

bool Controls::load(const char* path, bool* damaged) {
  bool ignored;
  // Lets the rest of the function write through the pointer without checking it each time.
  if (!damaged) damaged = &ignored;
  *damaged = false;
  if (!path || !path[0]) return false;
  // A save cut short by a killed game left its temporary beside the file.
  WriteTagFile::removeStaleTemporaries(path);
  TagFile file(path, TagFile::MaxRecordFileBytes);
  *damaged = !file.file;
  int read = 0;
  for (;;) {
    const int id = file.readTag();
    if (id < 0) {
      *damaged = *damaged || file.endedInsideATag();
      break;
    }
    unsigned char data[8];
    // Reading stops at the first unknown or wrongly sized tag; bindings taken from earlier tags
    // stay in force.
    if (id >= ActionCount || file.getDataSize() != 8 || !file.readWhole(data, 8)) {
      *damaged = true;
      return false;
    }
    const int key = static_cast<int32_t>(ByteOrder::readLE32(data));
    // The signed conversion turns a stored 0xffffffff back into -1, which is NoButton.
    const int button = static_cast<int32_t>(ByteOrder::readLE32(data + 4));
    // Each value is checked on its own: a bad key keeps the action's key,
    // a bad button its button.
    if (key > 0 && key <= MaxKey) bindKey(Action(id), key);
    // Binding through the swap also settles a button named twice in the file: the later action
    // gets it, and the earlier one takes that action's previous button.
    if (button >= NoButton && button <= MaxButton) bindButton(Action(id), button);
    read++;
  }
  return read > 0;
}

bool Controls::save(const char* path) const {
  if (!path || !path[0]) return false;
  WriteTagFile file(path);
  // The file is committed only if every tag was written.
  return write(file) && file.commit();
}

bool Controls::write(WriteTagFile& file) const {
  bool ok = true;
  for (int i = 0; i < ActionCount; i++) {
    unsigned char data[8];
    ByteOrder::writeLE32(data, static_cast<uint32_t>(keys[i]));
    ByteOrder::writeLE32(data + 4, static_cast<uint32_t>(buttons[i]));
    // writeTag() stands first in the condition, so the remaining tags are still attempted after a
    // failure, and ok keeps the failure.
    ok = file.writeTag(i, data, 8, 0) && ok;
  }
  return ok;
}
