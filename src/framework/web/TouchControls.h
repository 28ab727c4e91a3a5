// TouchControls: what a finger on a phone's screen means to the game.
//
// On the picture, the left and right thirds steer for as long as a finger
// stays there; in the middle third a tap in the upper half moves up a menu
// and one in the lower half moves down. Beside the picture (below it when
// the phone is upright) the page shows a button for every action: steering,
// thrust (which also selects in menus), brake (which also goes back), the
// race menu, driving by itself, up and down. Every touch becomes the key the
// player has bound to that action, so the game sees a keyboard and a
// rebinding holds.
#pragma once

#include "Controls.h"

class TouchControls {
public:
  enum Zone { SteerLeftZone, SteerRightZone, MenuUpZone, MenuDownZone, NoZone };
  // The page's buttons are numbered by Controls action; these two press the
  // plain arrows that move through menus and letters.
  enum { UpButton = 100, DownButton = 101 };

  // Where (x, y) falls on a picture of width x height (any unit); NoZone
  // outside it.
  static Zone zoneAt(double x, double y, double width, double height);

  // The key a zone presses with the player's bindings: the steering keys
  // for the thirds, the up and down arrows for the middle; 0 for NoZone.
  static int keyFor(Zone zone, const Controls& controls);

  // The key one of the page's buttons presses: the action's key as the
  // player bound it; 0 for a number that is no action.
  static int keyForButton(Controls::Action action, const Controls& controls);
};
