// MenuEntries: the game's fixed menu entries, by the menu they stand in. A
// menu lists them by pointer, and a choice is told by which one is
// selected, so they live as long as the engine. The settings' entries get
// their text (the current value) each time the screen is drawn.
#pragma once

#include "Menu.h"

struct MenuEntries {
  // The main menu.
  MenuItem practice{"Single Race"}, timeTrial{"Time Trial"}, championship{"Championship"},
      trackEditor{"Track Editor"}, settings{"Settings"}, quit{"Quit"}, help{"Help"}, credits{"Credits"};
  // The race menu (the championship's standings offer the first and the
  // last too); it offers the settings as well.
  MenuItem continueRace{"Continue"}, restart{"Restart Race"}, mainMenu{"Main Menu"};
  // The settings.
  MenuItem sfxVolume{""}, musicVolume{""}, aiCount{""}, difficulty{""}, controls{"Controls"};
};
