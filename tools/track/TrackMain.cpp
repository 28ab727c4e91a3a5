// skimmer_track: compiles a track source into the files the game reads.
//
//   skimmer_track check SRC.track [DATA-DIR]
//       compile, validate and race only; every error as "FILE:LINE: message"
//       (the song must exist: packed in DATA-DIR/music when DATA-DIR is
//       given, else as its source music/SONG.song beside the track's folder)
//   skimmer_track build SRC.track DATA-DIR
//       writes DATA-DIR/tracks/NAME/ with track.trk, the tile images the map
//       uses, ground.png, sky.png and music.mod.tag (a copy of the packed
//       song DATA-DIR/music/SONG.mod.tag that the source names)
//
// NAME is the source's file name without ".track": the name the menus show.
// A track that passes the checks on its source is raced headless with the
// cars of DATA-DIR/cars (the default car without them) before it is accepted.
// Nothing is written unless every check passes; each file goes through a
// temporary name.
#include <cstdio>
#include <string>

#include "TrackBuild.h"
#ifdef SKIMMER_TRACK_RACES
#include "TrackRaceCheck.h"
#endif

namespace {

int usage() {
  std::fputs("usage: skimmer_track check SRC.track [DATA-DIR]\n"
             "       skimmer_track build SRC.track DATA-DIR\n",
             stderr);
  return 2;
}

// Checks and races the track; `data` is the data directory (its songs and
// cars), or empty.
bool compile(const std::string& fileName, const std::string& data, TrackSource& source, TrackCompiler& track) {
  const TrackBuild::Result result = TrackBuild::checkFile(fileName, data, source, track);
  for (const std::string& e : result.problems) std::fprintf(stderr, "%s\n", e.c_str());
  if (!result.ok()) return false;
  bool ok = true;
#ifdef SKIMMER_TRACK_RACES
  const std::string name = TrackBuild::trackName(fileName);
  for (const std::string& e : TrackRaceCheck::check(source, track, name, data.empty() ? "" : data + "/cars")) {
    std::fprintf(stderr, "%s\n", e.c_str());
    ok = false;
  }
#endif
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string command = argv[1];
  const std::string fileName = argv[2];
  if (command == "check" && (argc == 3 || argc == 4)) {
    TrackSource source;
    TrackCompiler track;
    return compile(fileName, argc == 4 ? argv[3] : "", source, track) ? 0 : 1;
  }
  if (command != "build" || argc != 4) return usage();
  TrackSource source;
  TrackCompiler track;
  const std::string data = argv[3];
  if (!compile(fileName, data, source, track)) return 1;
  std::string error;
  if (!TrackBuild::write(source, track, data, data + "/tracks/" + TrackBuild::trackName(fileName), error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return 0;
}
