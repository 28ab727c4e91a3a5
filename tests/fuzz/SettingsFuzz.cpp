// The settings file, read as the environment reads it at start; every value
// must come out in the range the settings menu and the race can use.
#include <cstdlib>

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Game16& g = fuzz::game();
  fuzz::writeFile("settings.tag", data, size);
  g.env.loadSettings();
  if (g.env.getSfxVolume() < 0 || g.env.getSfxVolume() > Environment::MaxVolume) abort();
  if (g.env.getMusicVolume() < 0 || g.env.getMusicVolume() > Environment::MaxVolume) abort();
  if (g.env.getAiCount() < 0 || g.env.getAiCount() > Environment::MaxStoredAiCount) abort();
  return 0;
}
