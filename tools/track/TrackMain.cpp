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
// Nothing is written unless every check passes, and a build that fails
// removes what an earlier one left, so that the game never races an old
// version of a source that no longer builds; the new files replace the old
// only when all are made (TrackBuild::install). check prints the lap length
// and the turbo cells of a track that passes.
#include <cstdio>
#include <string>

#include "TrackBuild.h"
#include "TrackValidator.h"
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
bool compile(const std::string& fileName, const std::string& data, TrackSource& source, TrackCompiler& track,
             TrackBuild::Result& result) {
  result = TrackBuild::checkFile(fileName, data, source, track);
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
  TrackSource source;
  TrackCompiler track;
  TrackBuild::Result result;
  if (command == "check" && (argc == 3 || argc == 4)) {
    if (!compile(fileName, argc == 4 ? argv[3] : "", source, track, result)) return 1;
    std::printf("%s: passes: a lap of %.1f cells, %.1f turbo cells on the line with the most (at most %.0f)\n",
                fileName.c_str(), result.lapLength, result.turboCells, TrackValidator::MaxTurboCells);
    return 0;
  }
  if (command != "build" || argc != 4) return usage();
  const std::string data = argv[3];
  const std::string directory = data + "/tracks/" + TrackBuild::trackName(fileName);
  if (!compile(fileName, data, source, track, result)) {
    // The game must not race what an earlier build of this source left.
    TrackBuild::removeBuilt(directory);
    return 1;
  }
  std::string error;
  if (!TrackBuild::install(source, track, data, directory, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return 0;
}
