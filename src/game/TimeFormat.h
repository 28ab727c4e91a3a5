// The race's times as the screens show them: "mm:ss'hh".
#pragma once

#include <cstdio>

namespace TimeFormat {

// "mm:ss'hh" and its terminator, with room for a negative or huge time.
inline constexpr int Size = 32;

inline void format(char* out, int milliseconds) {
  std::snprintf(out, Size, "%02d:%02d'%02d", milliseconds / 60000, (milliseconds / 1000) % 60,
                (milliseconds / 10) % 100);
}

}  // namespace TimeFormat
