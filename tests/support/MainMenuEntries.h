// The main menu's entries in their order, for every test that walks it by
// keys: a new entry moves the ones after it here, and nowhere else.
#pragma once

struct MainMenuEntries {
  enum MainMenuEntry { SingleRace = 0, TimeTrial, Championship, Editor, Settings, Help, Credits, Quit };
};
