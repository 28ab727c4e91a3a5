#include "Controls.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "TempDirectory.h"

namespace {

using Game::Event;

Event key(Event::Type type, int code) {
  Event e(type);
  e.key.code = code;
  return e;
}

Event button(int index, int state) {
  Event e(Event::JoystickButtonEvent);
  e.joyButton.which = 0;
  e.joyButton.button = index;
  e.joyButton.state = state;
  return e;
}

Event axis(int index, int value) {
  Event e(Event::JoystickAxisEvent);
  e.joyAxis.which = 0;
  e.joyAxis.axis = index;
  e.joyAxis.value = value;
  return e;
}

// "P1 276" style summary of translated events: P press, R release.
std::string run(Controls& c, const Event& in, bool racing = false) {
  Event out[2] = {Event(Event::NullEvent), Event(Event::NullEvent)};
  int n = c.translate(in, racing, out);
  std::string s;
  for (int i = 0; i < n; i++) {
    if (!s.empty()) s += " ";
    if (out[i].type == Event::KeyPressEvent) s += "P" + std::to_string(out[i].key.code);
    else if (out[i].type == Event::KeyReleaseEvent) s += "R" + std::to_string(out[i].key.code);
    else s += "T" + std::to_string(int(out[i].type));
  }
  return s;
}

TEST(ControlsTest, DefaultsPassTheGamesKeysAndMapThePad) {
  Controls c;
  struct Case {
    const char* name;
    Event in;
    const char* want;
  } cases[] = {
      {"A key", key(Event::KeyPressEvent, 97), "P97"},
      {"Return untouched", key(Event::KeyPressEvent, 13), "P13"},
      {"other key untouched", key(Event::KeyReleaseEvent, 120), "R120"},
      {"thrust button", button(0, 1), "P97"},
      {"thrust button up", button(0, 0), "R97"},
      {"brake button", button(1, 1), "P122"},
      {"self-driving button", button(3, 1), "P114"},
      {"menu button", button(7, 1), "P27"},
      {"unbound button", button(5, 1), ""},
      {"exit passes", Event(Event::ExitEvent), "T7"},
      {"other axis ignored", axis(2, -32768), ""},
  };
  for (const Case& k : cases) EXPECT_EQ(run(c, k.in), k.want) << k.name;
}

// The stick presses an arrow past the threshold, holds it down to the dead
// zone, and swings from one side to the other as a release and a press.
TEST(ControlsTest, StickAndHatAreArrowsWithADeadZone) {
  Controls c;
  EXPECT_EQ(run(c, axis(0, -20000)), "P276");
  EXPECT_EQ(run(c, axis(0, -12000)), "");  // between dead zone and threshold: held
  EXPECT_EQ(run(c, axis(0, -16384)), "");
  EXPECT_EQ(run(c, axis(0, 32767)), "R276 P275");
  EXPECT_EQ(run(c, axis(0, 7999)), "R275");
  EXPECT_EQ(run(c, axis(0, 12000)), "");  // not far enough to press
  EXPECT_EQ(run(c, axis(1, -32768)), "P273");
  EXPECT_EQ(run(c, axis(1, 0)), "R273");
  EXPECT_EQ(run(c, axis(Event::HatAxisBase, 32767)), "P275");
  EXPECT_EQ(run(c, axis(Event::HatAxisBase + 1, 32767)), "P274");
  EXPECT_EQ(run(c, axis(Event::HatAxisBase, 0)), "R275");
  c.releaseAll();
  EXPECT_EQ(run(c, axis(Event::HatAxisBase + 1, 32767)), "P274");
}

TEST(ControlsTest, ReboundKeysBecomeTheGamesKeysAndTheOldOnesStopRacing) {
  Controls c;
  c.bindKey(Controls::Thrust, 'w');
  EXPECT_EQ(c.getKey(Controls::Thrust), 'w');
  EXPECT_EQ(run(c, key(Event::KeyPressEvent, 'w'), true), "P97");
  EXPECT_EQ(run(c, key(Event::KeyReleaseEvent, 'w'), true), "R97");
  EXPECT_EQ(run(c, key(Event::KeyPressEvent, 'a'), true), "");     // racing: A no longer thrusts
  EXPECT_EQ(run(c, key(Event::KeyPressEvent, 'a'), false), "P97");  // menus: still selects
  EXPECT_EQ(run(c, key(Event::KeyPressEvent, 13), true), "P13");    // not an action key

  // A key another action holds is swapped, never shared.
  c.bindKey(Controls::Brake, 'w');
  EXPECT_EQ(c.getKey(Controls::Brake), 'w');
  EXPECT_EQ(c.getKey(Controls::Thrust), 'z');
  c.bindButton(Controls::Thrust, 1);
  EXPECT_EQ(c.getButton(Controls::Thrust), 1);
  EXPECT_EQ(c.getButton(Controls::Brake), 0);
  EXPECT_EQ(run(c, button(1, 1)), "P97");

  // Values no key or button can have are refused.
  c.bindKey(Controls::Thrust, 0);
  c.bindKey(Controls::Thrust, -5);
  c.bindButton(Controls::Thrust, 32);
  c.bindButton(Controls::Thrust, -2);
  EXPECT_EQ(c.getKey(Controls::Thrust), 'z');
  EXPECT_EQ(c.getButton(Controls::Thrust), 1);
  c.reset();
  EXPECT_EQ(c.getKey(Controls::Thrust), 'a');
  EXPECT_EQ(c.getButton(Controls::Brake), 1);
}

TEST(ControlsTest, KeyAndButtonNames) {
  struct Case {
    int code;
    const char* want;
  } cases[] = {{276, "Left"}, {27, "Escape"}, {97, "A"}, {32, "Space"}, {282, "F1"}, {292, "F11"},
               {256, "Keypad 0"}, {1000, "Key 1000"}, {'5', "5"}};
  for (const Case& k : cases) {
    char out[32];
    Controls::describeKey(k.code, out, sizeof out);
    EXPECT_STREQ(out, k.want);
  }
  char out[16];
  Controls::describeButton(Controls::NoButton, out, sizeof out);
  EXPECT_STREQ(out, "-");
  Controls::describeButton(0, out, sizeof out);
  EXPECT_STREQ(out, "Button 1");
}

std::vector<unsigned char> readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeAll(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST(ControlsTest, FileRoundTripAndDamagedFiles) {
  TempDirectory dir("controls");
  ASSERT_TRUE(dir.isReady());
  const std::string path = dir.file("controls.tag");

  Controls saved;
  saved.bindKey(Controls::SteerLeft, 'j');
  saved.bindKey(Controls::SteerRight, 'l');
  saved.bindButton(Controls::MenuAction, 9);
  ASSERT_TRUE(saved.save(path.c_str()));
  const std::vector<unsigned char> good = readAll(path);

  Controls loaded;
  EXPECT_TRUE(loaded.load(path.c_str()));
  for (int i = 0; i < Controls::ActionCount; i++) {
    EXPECT_EQ(loaded.getKey(Controls::Action(i)), saved.getKey(Controls::Action(i))) << i;
    EXPECT_EQ(loaded.getButton(Controls::Action(i)), saved.getButton(Controls::Action(i))) << i;
  }

  // Missing file: defaults.
  Controls missing;
  EXPECT_FALSE(missing.load(dir.file("none.tag").c_str()));
  EXPECT_EQ(missing.getKey(Controls::SteerLeft), 276);

  // Every truncation keeps defaults or what was read whole before the cut,
  // never a half-read value.
  for (size_t cut = 0; cut < good.size(); cut++) {
    writeAll(path, std::vector<unsigned char>(good.begin(), good.begin() + long(cut)));
    Controls c;
    c.load(path.c_str());
    for (int i = 0; i < Controls::ActionCount; i++) {
      const int k = c.getKey(Controls::Action(i));
      EXPECT_TRUE(k == saved.getKey(Controls::Action(i)) || k == Controls::gameKey(Controls::Action(i)))
          << "cut " << cut << " action " << i;
    }
  }

  // Hostile values: a key of 0, a button of 1000, an unknown id, garbage.
  std::vector<unsigned char> bad = good;
  // The first tag's data starts after the 4-byte magic and its 4-byte header.
  for (int b = 8; b < 16; b++) bad[size_t(b)] = 0;
  bad[12] = 0xe8;
  bad[13] = 0x03;  // button 1000
  writeAll(path, bad);
  Controls hostile;
  hostile.load(path.c_str());
  EXPECT_EQ(hostile.getKey(Controls::SteerLeft), 276);  // key 0 refused: the default stays
  EXPECT_EQ(hostile.getButton(Controls::SteerLeft), Controls::NoButton);
  EXPECT_EQ(hostile.getKey(Controls::SteerRight), 'l');

  writeAll(path, std::vector<unsigned char>(64, 0xff));
  Controls garbage;
  EXPECT_FALSE(garbage.load(path.c_str()));
  EXPECT_EQ(garbage.getKey(Controls::Thrust), 'a');

  // A failed save leaves nothing behind and reports it.
  EXPECT_FALSE(saved.save(dir.file("no/such/dir/controls.tag").c_str()));
}

}  // namespace
