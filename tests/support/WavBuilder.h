// WAV files made in code for the tests: 8-bit mono PCM, every frame the same
// unsigned byte (128 is silence, 255 the top of the range). No test framework.
#pragma once

#include <cstdint>
#include <vector>

#include "ContentFiles.h"

inline std::vector<uint8_t> constantWav8(int frames, uint8_t value, int rate = 11025) {
  std::vector<uint8_t> b = ContentFiles::wavHeader(rate, 8, uint32_t(frames));
  b.insert(b.end(), size_t(frames), value);
  return b;
}
