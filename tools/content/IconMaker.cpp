#include "IconMaker.h"

#include <algorithm>

namespace IconMaker {

RgbImage make(const RgbImage& picture, int size, uint32_t backdrop) {
  RgbImage icon(size, size);
  std::fill(icon.pixels.begin(), icon.pixels.end(), backdrop);
  int left = picture.width, top = picture.height, right = -1, bottom = -1;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      if (picture.get(x, y)) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  if (right < 0 || size <= 0) return icon;
  const int w = right - left + 1, h = bottom - top + 1;
  const int longest = std::max(w, h);
  // A sixteenth of the icon is left free on each side once it has room.
  const int room = size - 2 * (size / 16);
  // Drawn size over picture size as num / den: a whole factor when one fits,
  // else shrunk to the whole icon.
  int num = room / longest, den = 1;
  if (num < 1) {
    num = longest <= size ? 1 : size;
    den = longest <= size ? 1 : longest;
  }
  const int drawnW = w * num / den, drawnH = h * num / den;
  const int x0 = (size - drawnW) / 2, y0 = (size - drawnH) / 2;
  for (int y = 0; y < drawnH; ++y)
    for (int x = 0; x < drawnW; ++x) {
      const uint32_t rgb = picture.get(left + x * den / num, top + y * den / num);
      if (rgb) icon.set(x0 + x, y0 + y, rgb);
    }
  return icon;
}

}  // namespace IconMaker
