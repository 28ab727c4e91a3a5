/*
 * Converts lap times between text and whole milliseconds, keeping no state between calls.
 */
#include "LapTimeText.h"

#include <cstdio>

namespace LapTimeText {

int parse(const std::string& text) {
  unsigned minutes = 0, seconds = 0;
  char fraction[4] = {};
  int used = 0;
  // %n adds nothing to the count of 3; it stores the length consumed, so trailing text is refused.
  if (std::sscanf(text.c_str(), "%2u:%2u.%3[0-9]%n", &minutes, &seconds, fraction, &used) != 3 ||
      used != static_cast<int>(text.size()) || seconds > 59) {
    return -1;
  }
  const std::string f = fraction;
  if (f.size() > 2) return -1;
  // "5" gives 500, "05" gives 50.
  const int tenths = f.size() == 1 ? (f[0] - '0') * 100 : ((f[0] - '0') * 10 + (f[1] - '0')) * 10;
  return static_cast<int>(minutes * 60000 + seconds * 1000) + tenths;
}

void format(char* out, size_t size, int ms) {
  // Hundredths are truncated, not rounded: 61239 prints as 1:01.23.
  std::snprintf(out, size, "%d:%02d.%02d", ms / 60000, ms / 1000 % 60, ms % 1000 / 10);
}

}  // namespace LapTimeText
