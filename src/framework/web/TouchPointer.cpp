#include "framework/web/TouchPointer.h"

#include <algorithm>
#include <cmath>

bool TouchPointer::translate(int id, double x, double y, double width, double height, bool down, int frameWidth,
                             int frameHeight, Game::Event& out) {
  if (finger >= 0 && id != finger) return false;
  if (finger < 0 && !down) return false;
  using E = Game::Event;
  out = E(finger < 0 ? E::PointerButtonPressedEvent : down ? E::PointerMoveEvent : E::PointerButtonReleasedEvent);
  finger = down ? id : -1;
  // A picture not yet laid out, or a value the page could not measure,
  // puts the pointer at the frame's corner rather than anywhere undefined.
  auto scale = [](double v, double size, int pixels) {
    if (!(size > 0) || !std::isfinite(v)) return 0;
    return static_cast<int>(std::clamp(std::floor(v * pixels / size), 0.0, double(pixels - 1)));
  };
  out.pointer.x = scale(x, width, frameWidth);
  out.pointer.y = scale(y, height, frameHeight);
  out.pointer.button = 1;
  return true;
}
