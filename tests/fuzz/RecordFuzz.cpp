// The record file of a track (of its version, in the records folder): read with the track's metadata as the track
// menu reads it; a record that loads must be one a race can show.
#include <cstdlib>
#include <cstring>

#include "FuzzSupport.h"
#include "Track.h"
#include "TrackBuilder.h"
#include "TrackPlace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Game16& g = fuzz::game();
  static const bool trackWritten = [] {
    TrackBuilder builder;
    return builder.write(fuzz::scratchDirectory(), "fuzz");
  }();
  if (!trackWritten) abort();
  // Where the records of this version of the track are kept.
  static const std::string records = TrackPlace::recordsFile("fuzz", TrackPlace::check(&g.host, "fuzz"));
  fuzz::writeFile(records, data, size);
  Track* track = g.env.getTrack();
  if (track->load("fuzz", 1, true)) {
    char name[32];
    for (int which = 0; which < 2; which++) {
      memset(name, 'x', sizeof name);
      const int time = which ? track->getBestTotalTime(name, sizeof name) : track->getBestLapTime(name, sizeof name);
      if (time < -1 || time >= Track::MaxRecordTime) abort();
      if (!memchr(name, 0, sizeof name)) abort();
    }
  }
  track->unload();
  return 0;
}
