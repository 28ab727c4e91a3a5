// The championship's progress and best-results files, read as the main menu's
// "Championship" reads them: a file that loads must be one the game could have
// written, and must write back to the same bytes.
#include <cstdlib>

#include "Championship.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::writeFile("championship.tag", data, size);
  Championship c;
  if (c.load(path.c_str())) {
    if (c.tracks.empty() || c.tracks.size() > size_t(Championship::MaxTracks)) abort();
    if (c.racesRun < 0 || c.racesRun > int(c.tracks.size())) abort();
    if (c.aiCount < 0 || c.drivers.size() != size_t(c.aiCount) + 1) abort();
    if (c.difficulty < 0 || c.difficulty >= Championship::DifficultyCount) abort();
    for (const auto& d : c.drivers) {
      if (d.points < 0 || d.points > 10 * c.racesRun || d.lastPlace < 0 || d.lastPlace > int(c.drivers.size())) abort();
    }
    Championship again;
    if (!again.decode(c.encode(), nullptr) || again.encode() != c.encode()) abort();
    (void)c.standings();
  }
  Championship::BestResults best;
  if (best.load(path.c_str())) {
    for (const auto& b : best.byDifficulty) {
      if (b.place < 0 || b.place > Championship::MaxDrivers || b.points < 0) abort();
    }
  }
  return 0;
}
