// An add-on track as the player drops it in: a NAME.track source in the
// player's tracks folder, listed (and so built) as the track menu lists it.
// A source the listing accepts must have left a build that loads for a race;
// one it refuses must have left none.
#include <cstdlib>
#include <filesystem>

#include "AddOns.h"
#include "FuzzSupport.h"
#include "Track.h"
#include "TrackPlace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Game16& g = fuzz::game();
  // The songs the seeds name ("music meadow"), which the build copies.
  static const bool songWritten = [] {
    const uint8_t placeholder[] = {'n', 'o', 't', ' ', 'a', ' ', 's', 'o', 'n', 'g'};
    for (const char* song : {"meadow", "desert", "night", "snow", "industrial"})
      fuzz::writeFile(std::string("music/") + song + ".mod.tag", placeholder, sizeof placeholder);
    return true;
  }();
  if (!songWritten) abort();
  fuzz::writeFile("tracks/fuzz.track", data, size);
  const std::vector<AddOns::Entry> tracks = AddOns::tracks(&g.host);
  if (tracks.size() != 1 || tracks[0].name != "fuzz") abort();
  const std::filesystem::path built =
      std::filesystem::path(fuzz::scratchDirectory()) / TrackPlace::CacheFolder / "fuzz" / "track.trk";
  std::error_code ignored;
  if (tracks[0].kind == AddOns::Refused) {
    if (tracks[0].reason.empty() || std::filesystem::exists(built, ignored)) abort();
    return 0;
  }
  if (tracks[0].kind != AddOns::AddOn || !g.env.getTrack()->load("fuzz", 4, false)) abort();
  g.env.getTrack()->unload();
  return 0;
}
