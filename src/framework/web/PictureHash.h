// A picture's fingerprint, the same on every host: FNV-1a over its 16-bit
// pixel words (low byte first), row by row. The browser build and the
// headless frame tool print it for each frame, so the two can be compared
// without moving pictures around.
#pragma once

#include <cstdint>

#include "engine/Video.h"

inline uint32_t pictureHash(const Game::Surface* s) {
  uint32_t h = 2166136261u;
  const uint8_t* row = reinterpret_cast<const uint8_t*>(s->pixels);
  for (int y = 0; y < s->height; y++, row += s->pitch) {
    const uint16_t* p = reinterpret_cast<const uint16_t*>(row);
    for (int x = 0; x < s->width; x++) {
      h = (h ^ (p[x] & 0xFFu)) * 16777619u;
      h = (h ^ unsigned(p[x] >> 8)) * 16777619u;
    }
  }
  return h;
}
