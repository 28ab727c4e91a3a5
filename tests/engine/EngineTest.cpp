// The platform interfaces' default bodies and the event record.
#include <gtest/gtest.h>

#include <cstddef>

#include "engine/Engine.h"

using namespace Game;

namespace {

// Only the pure operations are filled in: everything else is the base's.
struct BareFramework : Framework {
  // Set by exit(), so a test can tell whether a base engine hook asked the framework to quit.
  bool exited = false;
  void exit() override { exited = true; }
  // The clock is fixed, so nothing here depends on real time.
  unsigned int getTickCount() override { return 1234; }
  unsigned int getTicksPerSecond() override { return 1000; }
};

}  // namespace

TEST(EngineTest, FrameworkDefaults) {
  BareFramework f;
  const char* name = "sound/damage.wav";
  // EXPECT_EQ on two char pointers compares addresses, so equal text at another address would
  // fail.
  EXPECT_EQ(f.findResource(name, true), name) << "the argument itself, not a copy";
  EXPECT_EQ(f.findResource(name, false), name);
  PixelFormat pf(16);
  SampleFormat sf(16, 1);
  // The base loads nothing and returns null both with a requested format and without one.
  EXPECT_EQ(f.loadImage("logo.png", &pf), nullptr);
  EXPECT_EQ(f.loadImage("logo.png", nullptr), nullptr);
  EXPECT_EQ(f.loadSample("a.wav", &sf), nullptr);
  EXPECT_EQ(f.loadSample("a.wav", nullptr), nullptr);
}

TEST(EngineTest, BaseEngineDoesNothing) {
  BareFramework f;
  Engine* e = new Engine(&f);
  EXPECT_EQ(e->framework, &f);
  PixelFormat pf(16);
  Surface screen(&pf, 4, 4);
  // The hooks below get a screen filled with a known value, so a write by one of them shows up in
  // the pixel loop.
  screen.clear(0x1234);
  SampleFormat sf(16, 1);
  SampleChunk audio(&sf, 8, 22050);
  Event key(Event::KeyPressEvent);
  key.key.code = 27;
  e->configureVideo(&screen);
  e->configureAudio(&audio);
  e->handleEvent(&key);
  e->renderVideo(&screen);
  e->renderAudio(&audio);
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 4; x++) EXPECT_EQ(screen.getPixel(x, y), 0x1234);
  EXPECT_FALSE(f.exited);
  delete e;  // through the virtual destructor
}

TEST(EngineTest, EventRecord) {
  // Fixes the numeric value of each type, so inserting or reordering an enumerator fails here.
  EXPECT_EQ(int(Event::NullEvent), 0);
  EXPECT_EQ(int(Event::KeyPressEvent), 1);
  EXPECT_EQ(int(Event::KeyReleaseEvent), 2);
  EXPECT_EQ(int(Event::KeyEvent), 3);
  EXPECT_EQ(int(Event::PointerMoveEvent), 4);
  EXPECT_EQ(int(Event::PointerButtonPressedEvent), 5);
  EXPECT_EQ(int(Event::PointerButtonReleasedEvent), 6);
  EXPECT_EQ(int(Event::ExitEvent), 7);
  EXPECT_EQ(int(Event::JoystickButtonEvent), 8);
  EXPECT_EQ(int(Event::JoystickAxisEvent), 9);
  EXPECT_EQ(sizeof(Event), 16u) << "a 32-bit type and a union of three 32-bit words";

  // One member is filled in and the others are read back through the shared words.
  Event e(Event::JoystickAxisEvent);
  EXPECT_EQ(e.type, Event::JoystickAxisEvent);
  e.joyAxis.which = 1;
  e.joyAxis.axis = 2;
  e.joyAxis.value = -32768;
  // The members share their words: the first word of each is the same.
  EXPECT_EQ(e.key.code, 1);
  // The second word reads back as joyButton.button and the third as pointer.button, so moving a
  // field inside one member breaks the overlay.
  EXPECT_EQ(e.joyButton.button, 2);
  EXPECT_EQ(e.pointer.button, -32768);
}
