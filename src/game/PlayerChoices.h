// PlayerChoices: what the player chose on the menus, kept across races: the
// car, the track (and the track menu it was chosen from), the computer
// drivers' difficulty and the main menu's entry left from.
#pragma once

#include <vector>

#include "Car.h"
#include "ContentName.h"
#include "TrackOrder.h"

struct PlayerChoices {
  char car[ContentName::BufferSize] = {};
  char track[ContentName::BufferSize] = {};
  int trackIndex = 0;
  // The tracks, gentlest first, with their difficulties: the track menu's
  // entries and the engine's track list in the same order.
  std::vector<TrackOrder::Entry> trackMenu;
  // The main menu's entry the player left it from, for coming back from the
  // screens it opens.
  int mainMenuSelection = 0;
  // How well the computer drivers drive (Car::Difficulty), a setting kept in
  // "difficulty.tag" beside the settings file and saved when it changes.
  int difficulty = Car::Normal;
};
