// ControlsScreen: the player's keys and buttons, reached from the settings.
// Lists the six actions with their key and gamepad button; choosing one waits
// for the new key or button (Escape cancels) and saves the bindings to
// "controls.tag" at once; "Defaults" brings back the shipped ones.
//
// The bindings it edits are the game's (every event passes through them
// before the menu and the states see it); the screen reads them from their
// file at start and writes them on every change.
#pragma once

#include <cstddef>

#include "Controls.h"
#include "Menu.h"
#include "engine/Engine.h"

class Environment;

class ControlsScreen {
public:
  ControlsScreen(Game::Framework* framework, Controls& controls);
  ~ControlsScreen();
  ControlsScreen(const ControlsScreen&) = delete;
  ControlsScreen& operator=(const ControlsScreen&) = delete;

  // The environment whose menu lists the bindings; set once it exists.
  void attach(Environment* environment) { env = environment; }

  // The bindings from "controls.tag"; a damaged file is set aside and the
  // shipped bindings stay.
  void load();
  // Fills the menu, the entry `selection` chosen (0: the first action).
  void enter(int selection);
  // A menu choice other than going back.
  void handleAction(Menu::Action action, MenuItem* item);
  // The action waiting for its key or button; -1: none.
  int capturing() const { return rebindAction; }
  // While capturing, every event comes here instead of the menu.
  void capture(const Game::Event* event);
  // The bindings, or the prompt for the new key; the caller draws the title.
  void render(Game::Surface* screen, Game::Surface::Pixel emphasis) const;

  // "Thrust: A, button 1".
  static void describeBinding(const Controls& controls, Controls::Action action, char* out, size_t size);

private:
  Game::Framework* framework;
  Environment* env = nullptr;
  Controls& controls;
  int rebindAction = -1;
  MenuItem menuItemDefaults;
  MenuItem* menuItemBindings[Controls::ActionCount];

  void save();
};
