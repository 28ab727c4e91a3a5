// A challenge file, read as the game and the race tool read one; a challenge
// that loads has a lap whose ghost is checked, driven a few hundred steps on
// a track as the friend's game drives it.
#include <cstdlib>

#include "Challenge.h"
#include "FuzzLap.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Game16& g = fuzz::game();
  fuzz::loadLapTrack(g);
  const std::vector<uint8_t> bytes = fuzz::withCheckHolding(data, size, Challenge::TagCheck);
  const std::string path = fuzz::writeFile("challenge-fuzz-arrow.tag", bytes.data(), bytes.size());
  Challenge challenge;
  std::string why;
  if (!challenge.read(path.c_str(), why)) {
    if (challenge.valid() || why.empty()) abort();
    return 0;
  }
  const GhostLap& lap = challenge.lap;
  if (!lap.valid() || lap.steps > GhostLap::MaxSteps || challenge.source.size() > Challenge::MaxSourceBytes) abort();
  fuzz::driveLap(g, lap);
  return 0;
}
