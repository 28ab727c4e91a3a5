#include "Haze.h"

#include <cstring>

namespace {

// Eight 16-bit lanes (GCC and Clang vector extension): one SSE2 register on
// x86-64, a pair of 64-bit words where there is no such register.
typedef uint16_t EightLanes __attribute__((vector_size(16)));

}  // namespace

Haze::Haze(const Game::PixelFormat& f) : lanes(true), shift(), mask(), fieldMax(), keep(0) {
  const int masks[3] = {f.rmask, f.gmask, f.bmask}, shifts[3] = {f.rshift, f.gshift, f.bshift};
  uint32_t fields = 0;
  for (int k = 0; k < 3; k++) {
    mask[k] = uint32_t(masks[k]);
    shift[k] = shifts[k];
    fields |= mask[k];
    const uint32_t m = mask[k];
    if (shifts[k] < 0 || shifts[k] > 15 || m == 0 || m > 0xffff || (m >> shifts[k]) << shifts[k] != m) {
      lanes = false;
      continue;
    }
    const uint32_t max = m >> shifts[k];
    // Contiguous from the shift up, and narrow enough that the largest sum
    // (the field's maximum and the largest add, 7) stays within the lane.
    if ((max & (max + 1)) != 0 || max > 0x3fff) lanes = false;
    fieldMax[k] = max;
  }
  keep = ~fields & 0xffff;
}

void Haze::brighten(Pixel* p, int n, uint32_t add) const {
  if (add == 0 || n <= 0) return;
  int x = 0;
  if (lanes) {
    const EightLanes add8 = EightLanes{} + uint16_t(add);
    const EightLanes keep8 = EightLanes{} + uint16_t(keep);
    const EightLanes max0 = EightLanes{} + uint16_t(fieldMax[0]);
    const EightLanes max1 = EightLanes{} + uint16_t(fieldMax[1]);
    const EightLanes max2 = EightLanes{} + uint16_t(fieldMax[2]);
    const int s0 = shift[0], s1 = shift[1], s2 = shift[2];
    // A field moved to the bottom of its lane, added to and cut back to its
    // maximum where the sum passed it, then moved back.
    auto field = [add8](EightLanes eight, int s, EightLanes max) {
      const EightLanes sum = ((eight >> s) & max) + add8;
      const EightLanes over = EightLanes(sum > max);
      return EightLanes((sum & ~over) | (max & over)) << s;
    };
    for (; x + 8 <= n; x += 8) {
      EightLanes eight;
      std::memcpy(&eight, p + x, sizeof eight);
      eight = (eight & keep8) | field(eight, s0, max0) | field(eight, s1, max1) | field(eight, s2, max2);
      std::memcpy(p + x, &eight, sizeof eight);
    }
  }
  // Fields are added in place: a contiguous field overflows its mask exactly
  // when the sum exceeds the mask.
  const uint32_t addR = add << shift[0], addG = add << shift[1], addB = add << shift[2];
  const uint32_t rmask = mask[0], gmask = mask[1], bmask = mask[2];
  for (; x < n; x++) {
    const uint32_t pixel = p[x];
    uint32_t r = (pixel & rmask) + addR;
    uint32_t g = (pixel & gmask) + addG;
    uint32_t b = (pixel & bmask) + addB;
    if (r > rmask) r = rmask;
    if (g > gmask) g = gmask;
    if (b > bmask) b = bmask;
    p[x] = Pixel((pixel & ~(rmask | gmask | bmask)) | r | g | b);
  }
}
