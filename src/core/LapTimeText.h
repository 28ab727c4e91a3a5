// A lap time as people write it and the tools print it: "M:SS.t" or
// "M:SS.hh" (minutes, seconds under 60, tenths or hundredths).
#pragma once

#include <cstddef>
#include <string>

namespace LapTimeText {

// The time in ms; -1 when the text is not one.
int parse(const std::string& text);
// "M:SS.hh", as the race tool prints a lap.
void format(char* out, size_t size, int ms);

}  // namespace LapTimeText
