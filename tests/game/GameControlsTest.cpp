// The gamepad and the player's own keys through the whole engine on the
// headless framework: a race from the main menu on the pad alone, the
// controls screen's rebinding with its file, and the file read at start.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "Car.h"
#include "Controls.h"
#include "GameFixture.h"
#include "Menu.h"

namespace {

typedef GameEngine E;
using Game::Event;

void padButton(GameFixture& g, int button, int state) {
  Event e(Event::JoystickButtonEvent);
  e.joyButton.which = 0;
  e.joyButton.button = button;
  e.joyButton.state = state;
  g.host.pushEvent(e);
}

void padAxis(GameFixture& g, int axis, int value) {
  Event e(Event::JoystickAxisEvent);
  e.joyAxis.which = 0;
  e.joyAxis.axis = axis;
  e.joyAxis.value = value;
  g.host.pushEvent(e);
}

// A tap of a pad button, then frames until a menu's choice has been taken.
void padChoose(GameFixture& g, int button) {
  padButton(g, button, 1);
  padButton(g, button, 0);
  g.frames(14);
}

TEST(GameControls, AGamepadAloneGetsFromTheMainMenuThroughARace) {
  GameFixture g;
  g.start();
  ASSERT_EQ(g.engine()->getState(), E::MainMenuState);
  padChoose(g, 0);  // "Single Race"
  ASSERT_EQ(g.engine()->getState(), E::ChooseCarState);
  padChoose(g, 1);  // back
  ASSERT_EQ(g.engine()->getState(), E::MainMenuState);
  padChoose(g, 0);
  padChoose(g, 0);  // the first car
  ASSERT_EQ(g.engine()->getState(), E::ChooseTrackState);
  padChoose(g, 0);  // the first track
  g.frames(3);
  ASSERT_EQ(g.engine()->getState(), E::RaceIntroState);
  padChoose(g, 0);
  g.throughCountdown();
  ASSERT_EQ(g.engine()->getState(), E::RaceState);

  Car* car = g.env()->getCars().getItem(0);
  padButton(g, 0, 1);
  g.frames(1);
  EXPECT_TRUE(car->thrust);
  padAxis(g, 0, -30000);
  g.frames(1);
  EXPECT_EQ(car->getSteering(), -1);
  padAxis(g, 0, 30000);
  g.frames(1);
  EXPECT_EQ(car->getSteering(), 1);
  padAxis(g, 0, 2000);
  g.frames(1);
  EXPECT_EQ(car->getSteering(), 0);
  padAxis(g, Event::HatAxisBase, -32767);  // the hat steers too
  g.frames(1);
  EXPECT_EQ(car->getSteering(), -1);
  padAxis(g, Event::HatAxisBase, 0);
  padButton(g, 0, 0);
  padButton(g, 1, 1);
  g.frames(1);
  EXPECT_EQ(car->getSteering(), 0);
  EXPECT_FALSE(car->thrust);
  EXPECT_TRUE(car->brake);
  padButton(g, 1, 0);
  padButton(g, 3, 1);  // self-driving
  g.frames(1);
  EXPECT_TRUE(car->aiEnabled);
  padButton(g, 3, 0);
  padButton(g, 7, 1);  // Start: the race menu
  padButton(g, 7, 0);
  g.frames(1);
  EXPECT_EQ(g.engine()->getState(), E::RaceMenuState);
  padAxis(g, 1, 32767);  // the stick moves through the menu: "Restart Race"
  padAxis(g, 1, 0);
  g.frames(2);
  EXPECT_EQ(g.env()->getMenu()->getSelectionIndex(), 1);
}

// Main menu → Settings → its last entry, "Controls".
void toControls(GameFixture& g, bool fromRace = false) {
  if (!fromRace) g.chooseEntry(GameFixture::Settings);
  ASSERT_EQ(g.engine()->getState(), E::SettingsMenuState);
  g.chooseEntry(g.env()->getMenu()->getItemCount() - 1);
  ASSERT_EQ(g.engine()->getState(), E::ControlsState);
}

TEST(GameControls, SettingsListControlsLastAndReturnWhereTheyCameFrom) {
  GameFixture g;
  g.start();
  g.chooseEntry(GameFixture::Settings);
  ASSERT_EQ(g.engine()->getState(), E::SettingsMenuState);
  Menu* menu = g.env()->getMenu();
  ASSERT_EQ(menu->getItemCount(), 5);
  EXPECT_STREQ(menu->getItem(4)->getText(), "Controls");
  toControls(g, true);
  EXPECT_EQ(menu->getItemCount(), Controls::ActionCount + 1);
  EXPECT_STREQ(menu->getItem(2)->getText(), "Thrust: A, Button 1");
  g.choose(E::KeyEscape);
  ASSERT_EQ(g.engine()->getState(), E::SettingsMenuState);
  EXPECT_EQ(menu->getItemCount(), 5);  // still the main menu's settings, with the AI drivers
  g.choose(E::KeyEscape);
  EXPECT_EQ(g.engine()->getState(), E::MainMenuState);
}

TEST(GameControls, RebindingSavesAtOnceEscapeCancelsAndTheFileIsReadAtStart) {
  std::vector<unsigned char> saved;
  {
    GameFixture g;
    g.start();
    toControls(g);
    g.chooseEntry(2);  // Thrust
    ASSERT_EQ(g.engine()->getControlsScreen().capturing(), Controls::Thrust);
    g.press(E::KeyEscape);  // cancels: nothing bound, nothing saved
    g.frames(1);
    EXPECT_EQ(g.engine()->getControlsScreen().capturing(), -1);
    EXPECT_EQ(g.engine()->getControls().getKey(Controls::Thrust), 'a');
    EXPECT_FALSE(std::ifstream(g.data.path + "/controls.tag").good());
    g.release(E::KeyEscape);
    g.frames(14);
    ASSERT_EQ(g.engine()->getState(), E::ControlsState);

    g.chooseEntry(0);  // the menu came back on Thrust
    ASSERT_EQ(g.engine()->getControlsScreen().capturing(), Controls::Thrust);
    g.press('w');
    g.release('w');
    g.frames(14);
    EXPECT_EQ(g.engine()->getControls().getKey(Controls::Thrust), 'w');
    EXPECT_STREQ(g.env()->getMenu()->getItem(2)->getText(), "Thrust: W, Button 1");
    g.chooseEntry(0);
    padButton(g, 5, 1);  // a pad button binds as well
    padButton(g, 5, 0);
    g.frames(14);
    EXPECT_EQ(g.engine()->getControls().getButton(Controls::Thrust), 5);

    saved = g.data.read("controls.tag");
    ASSERT_FALSE(saved.empty());
    // The settings file keeps its own 40 bytes.
    g.host.stop();
    EXPECT_EQ(g.data.read("settings.tag").size(), 40u);
  }
  GameFixture g;
  g.data.write("controls.tag", saved);
  g.start();
  EXPECT_EQ(g.engine()->getControls().getKey(Controls::Thrust), 'w');
  EXPECT_EQ(g.engine()->getControls().getButton(Controls::Thrust), 5);
  g.startRace();
  g.choose(E::KeyReturn);
  g.throughCountdown();
  ASSERT_EQ(g.engine()->getState(), E::RaceState);
  Car* car = g.env()->getCars().getItem(0);
  g.press('a');  // the old key no longer thrusts
  g.frames(1);
  EXPECT_FALSE(car->thrust);
  g.press('w');
  g.frames(1);
  EXPECT_TRUE(car->thrust);
}

TEST(GameControls, ADamagedControlsFileKeepsTheDefaults) {
  GameFixture g;
  {
    std::ofstream out(g.data.path + "/controls.tag", std::ios::binary);
    out << std::string(37, '\xff');
  }
  g.start();
  EXPECT_EQ(g.engine()->getState(), E::MainMenuState);
  for (int i = 0; i < Controls::ActionCount; i++) {
    EXPECT_EQ(g.engine()->getControls().getKey(Controls::Action(i)), Controls::gameKey(Controls::Action(i)));
  }
}

}  // namespace
