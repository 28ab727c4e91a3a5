/*
 * Sorts a touch into a zone, then looks up that zone's or a page button's key in the caller's
 * bindings.
 */
#include "framework/web/TouchControls.h"

namespace {
const int KeyUp = 273;
const int KeyDown = 274;
}  // namespace

TouchControls::Zone TouchControls::zoneAt(double x, double y, double width, double height) {
  // The negated comparisons also send NaN, which fails every ordered comparison, to NoZone.
  if (!(width > 0) || !(height > 0) || !(x >= 0) || !(y >= 0) || x >= width || y >= height) return NoZone;
  // At width 300, x below 100 steers left and x from 200 up steers right.
  if (x * 3 < width) return SteerLeftZone;
  if (x * 3 >= width * 2) return SteerRightZone;
  return y * 2 < height ? MenuUpZone : MenuDownZone;
}

int TouchControls::keyFor(Zone zone, const Controls& controls) {
  switch (zone) {
    case SteerLeftZone:
      return controls.getKey(Controls::SteerLeft);
    case SteerRightZone:
      return controls.getKey(Controls::SteerRight);
    case MenuUpZone:
      return KeyUp;
    case MenuDownZone:
      return KeyDown;
    case NoZone:
      break;
  }
  return 0;
}

int TouchControls::keyForButton(Controls::Action action, const Controls& controls) {
  // ActionCount itself is refused, so getKey sees only real actions.
  if (action < 0 || action >= Controls::ActionCount) return 0;
  return controls.getKey(action);
}
