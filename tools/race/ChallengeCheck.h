// ChallengeCheck: a challenge file checked without a window, as a friend's
// game would race it. The lap is driven again from its start state by its
// inputs on the installed track (an add-on's built from the source the file
// carries, in a temporary folder) with the installed car, one step a tick of
// the race's own clock; it must end its lap on exactly its last step, and the
// time it took must be the time the file records, to within one frame of the
// sender's game (a lap's clock is the frame's, its steps come in whole frames).
#pragma once

#include <cstdint>
#include <string>

namespace ChallengeCheck {

// The longest frame of the sender's game the recorded time may be off by.
constexpr int FrameSlackMs = 50;

struct Result {
  std::string track, car;
  int recordedTime = -1;  // ms, as the file says
  int drivenTime = -1;    // ms, as the lap took when driven here
  uint32_t steps = 0;
};

// True when the challenge at `path` holds; false with one line in `why`.
bool run(const std::string& dataDirectory, const std::string& path, Result& result, std::string& why);

}  // namespace ChallengeCheck
