/*
 * Enlarges 16-bit images by a whole factor and picks the largest factor that fits an area. Scaling
 * widens each source row once, then duplicates the result for the remaining rows of its block.
 */
#include "framework/common/PixelScaler.h"

#include <cstring>

namespace {

// One source row widened into a destination row, for a factor known at
// compile time so that the inner loop unrolls into plain stores.
template <int F>
void widenRow(const uint16_t* src, int width, uint16_t* dst) {
  for (int x = 0; x < width; x++) {
    const uint16_t p = src[x];
    for (int i = 0; i < F; i++) dst[i] = p;
    dst += F;
  }
}

// Common factors go to unrolled versions; the default loop gives the same result for larger ones.
void widenRow(const uint16_t* src, int width, uint16_t* dst, int factor) {
  switch (factor) {
    case 1: memcpy(dst, src, size_t(width) * 2); return;
    case 2: widenRow<2>(src, width, dst); return;
    case 3: widenRow<3>(src, width, dst); return;
    case 4: widenRow<4>(src, width, dst); return;
    case 5: widenRow<5>(src, width, dst); return;
    case 6: widenRow<6>(src, width, dst); return;
    default:
      for (int x = 0; x < width; x++) {
        for (int i = 0; i < factor; i++) *dst++ = src[x];
      }
      return;
  }
}

}  // namespace

// Both pitches are in bytes, unlike width, which counts pixels. The buffers must not overlap,
// since rows are copied with memcpy.
void PixelScaler::scale(const uint16_t* src, int width, int height, int srcPitch, uint16_t* dst, int dstPitch,
                        int factor) {
  if (!src || !dst || width <= 0 || height <= 0 || factor < 1) return;
  const size_t rowBytes = size_t(width) * size_t(factor) * 2;
  const unsigned char* in = reinterpret_cast<const unsigned char*>(src);
  unsigned char* out = reinterpret_cast<unsigned char*>(dst);
  for (int y = 0; y < height; y++) {
    uint16_t* first = reinterpret_cast<uint16_t*>(out);
    widenRow(reinterpret_cast<const uint16_t*>(in), width, first, factor);
    out += dstPitch;
    // The other rows of the block are copies of the first.
    for (int i = 1; i < factor; i++) {
      // Only rowBytes are copied, so any padding up to dstPitch keeps its contents.
      memcpy(out, first, rowBytes);
      out += dstPitch;
    }
    in += srcPitch;
  }
}

// For 320 x 240 in 1000 x 700, factor 2 fits but 3 needs 720 rows, so the result is 2, MaxFactor
// permitting. An area smaller than the image still gives 1.
int PixelScaler::fitFactor(int width, int height, int areaWidth, int areaHeight) {
  if (width <= 0 || height <= 0) return 1;
  int factor = 1;
  while (factor < MaxFactor && static_cast<long long>(width) * (factor + 1) <= areaWidth &&
         static_cast<long long>(height) * (factor + 1) <= areaHeight) {
    factor++;
  }
  return factor;
}
