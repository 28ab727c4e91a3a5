// WAV files made in code for the tests: 8-bit mono PCM, every frame the same
// unsigned byte (128 is silence, 255 the top of the range). No test framework.
#pragma once

#include <cstdint>
#include <vector>

inline std::vector<uint8_t> constantWav8(int frames, uint8_t value, int rate = 11025) {
  std::vector<uint8_t> b = {'R', 'I', 'F', 'F'};
  auto le = [&b](uint32_t v, int size) {
    for (int i = 0; i < size; i++) b.push_back(uint8_t(v >> (8 * i)));
  };
  le(uint32_t(36 + frames), 4);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  le(16, 4);
  le(1, 2);  // PCM
  le(1, 2);  // mono
  le(uint32_t(rate), 4);
  le(uint32_t(rate), 4);  // bytes a second
  le(1, 2);
  le(8, 2);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  le(uint32_t(frames), 4);
  b.insert(b.end(), size_t(frames), value);
  return b;
}
