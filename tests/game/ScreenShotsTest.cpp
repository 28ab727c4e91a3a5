// Not a check: writes a PNG of every screen when SKIMMER_SHOTS names a
// directory, for looking at the layout by eye.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Car.h"
#include "GameFixture.h"

namespace {

typedef GameEngine E;

TEST(ScreenShots, WriteWhenAsked) {
  const char* dir = getenv("SKIMMER_SHOTS");
  if (!dir) GTEST_SKIP() << "set SKIMMER_SHOTS to a directory to write the screens";
  std::string out = dir;
  GameFixture g;
  g.start();
  g.frames(20);
  g.writeFrame(out + "/mainmenu.png");
  // The main menu keeps the entry the player comes back from: each walk
  // starts from the top.
  g.chooseEntry(GameFixture::Credits);
  g.frames(20);
  g.writeFrame(out + "/credits.png");
  g.choose(E::KeyReturn);
  g.toFirstEntry();
  g.chooseEntry(GameFixture::Help);
  g.writeFrame(out + "/help.png");
  g.choose(E::KeyReturn);
  g.writeFrame(out + "/help-ground.png");
  g.choose(E::KeyReturn);
  g.toFirstEntry();
  g.chooseEntry(GameFixture::Settings);
  g.writeFrame(out + "/settings.png");
  g.chooseEntry(4);  // effects, music, computer cars, difficulty, Controls
  g.writeFrame(out + "/controls.png");
  g.chooseEntry(5);
  g.writeFrame(out + "/rebind.png");
  g.choose(E::KeyEscape);
  g.choose(E::KeyEscape);
  g.choose(E::KeyEscape);
  g.toFirstEntry();
  g.chooseEntry(0);
  g.frames(20);
  g.writeFrame(out + "/choosecar.png");
  g.chooseEntry(0);
  g.frames(20);
  g.writeFrame(out + "/choosetrack.png");
  g.choose(E::KeyReturn);
  g.frames(20);
  g.writeFrame(out + "/intro.png");
  g.choose(E::KeyReturn);
  g.frames(10);
  g.writeFrame(out + "/countdown.png");
  g.press(E::KeyA);
  g.frames(200);
  g.writeFrame(out + "/race.png");
  g.choose(E::KeyEscape);
  g.writeFrame(out + "/racemenu.png");
  g.chooseEntry(0);
  Car* car = g.env()->getCars().getItem(0);
  car->bestLapTime = 21000;
  car->raceTime = 110000;
  g.frames(20);
  g.writeFrame(out + "/results.png");
  car->energy = 0x8000;
  car->raceTime = -1;
  g.choose(E::KeyReturn);
  g.chooseEntry(0);
  g.frames(4);
  g.writeFrame(out + "/wrecked.png");
}

}  // namespace
