// TouchControls: what a finger on a phone's screen means to the game.
//
// On the picture, the left and right thirds steer for as long as a finger
// stays there; in the middle third a tap in the upper half moves up a menu
// and one in the lower half moves down. Beside the picture the page shows
// three buttons: thrust (which also selects in menus), brake (which also
// goes back) and the race menu. Every touch becomes the key the player has
// bound to that action, so the game sees a keyboard and a rebinding holds.
#pragma once

#include "Controls.h"

class TouchControls {
public:
  enum Zone { SteerLeftZone, SteerRightZone, MenuUpZone, MenuDownZone, NoZone };

  // Where (x, y) falls on a picture of width x height (any unit); NoZone
  // outside it.
  static Zone zoneAt(double x, double y, double width, double height);

  // The key a zone presses with the player's bindings: the steering keys
  // for the thirds, the up and down arrows for the middle; 0 for NoZone.
  static int keyFor(Zone zone, const Controls& controls);

  // The key one of the page's buttons presses: Thrust, Brake or MenuAction
  // as the player bound them; 0 for another action.
  static int keyForButton(Controls::Action action, const Controls& controls);
};
