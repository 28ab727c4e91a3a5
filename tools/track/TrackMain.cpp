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
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "ContentFiles.h"
#include "ContentName.h"
#include "TrackCompiler.h"
#ifdef SKIMMER_TRACK_RACES
#include "TrackRaceCheck.h"
#endif
#include "TrackSource.h"
#include "TrackTheme.h"
#include "TrackValidator.h"

namespace {

// The game lists and finds tracks of names up to this length.
constexpr size_t MaxNameLength = ContentName::MaxLength;

int usage() {
  std::fputs("usage: skimmer_track check SRC.track [DATA-DIR]\n"
             "       skimmer_track build SRC.track DATA-DIR\n",
             stderr);
  return 2;
}

std::string trackName(const std::string& path) {
  std::string name = path.substr(path.find_last_of('/') + 1);
  const std::string suffix = ".track";
  if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
    name.resize(name.size() - suffix.size());
  return name;
}

// The packed song the track names, in the data directory.
std::string songPath(const std::string& data, const TrackSource& source) {
  return data + "/music/" + source.music + ".mod.tag";
}

bool songExists(const std::string& fileName, const std::string& data, const TrackSource& source) {
  std::error_code ignored;
  if (!data.empty()) return std::filesystem::is_regular_file(songPath(data, source), ignored);
  const std::filesystem::path folder = std::filesystem::path(fileName).parent_path();
  return std::filesystem::is_regular_file(folder / ".." / "music" / (source.music + ".song"), ignored);
}

// Compiles, validates and races the track; `data` is the data directory (its
// songs and cars), or empty.
bool compile(const std::string& fileName, const std::string& data, TrackSource& source, TrackCompiler& track) {
  if (!source.load(fileName)) {
    std::fprintf(stderr, "%s\n", source.getError().c_str());
    return false;
  }
  const std::string name = trackName(fileName);
  bool ok = true;
  if (name.empty() || name.size() > MaxNameLength || name[0] == '.') {
    std::fprintf(stderr, "%s: the track name \"%s\" must have 1 to %zu characters\n", fileName.c_str(), name.c_str(),
                 MaxNameLength);
    ok = false;
  }
  if (!songExists(fileName, data, source)) {
    const std::string where = data.empty() ? "music/" + source.music + ".song beside the track's folder"
                                           : songPath(data, source);
    std::fprintf(stderr, "%s\n", source.where(source.musicLine, "no song \"" + source.music + "\" (" + where + ")").c_str());
    ok = false;
  }
  std::string error;
  if (!track.compile(source, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  const std::vector<std::string> errors = TrackValidator::check(source, track);
  for (const std::string& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
  if (!errors.empty() || !ok) return false;
#ifdef SKIMMER_TRACK_RACES
  for (const std::string& e : TrackRaceCheck::check(source, track, name, data.empty() ? "" : data + "/cars")) {
    std::fprintf(stderr, "%s\n", e.c_str());
    ok = false;
  }
#endif
  return ok;
}

bool readFile(const std::string& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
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
  const std::string directory = data + "/tracks/" + trackName(fileName);
  std::vector<uint8_t> music;
  const std::string song = songPath(data, source);
  if (!readFile(song, music)) {
    std::fprintf(stderr, "%s\n", source.where(source.musicLine, "no packed song " + song).c_str());
    return 1;
  }
  std::string error;
  std::error_code made;
  std::filesystem::create_directories(directory, made);
  if (made) {
    std::fprintf(stderr, "%s: cannot create the directory\n", directory.c_str());
    return 1;
  }
  bool ok = Track::writeTrackFile((directory + "/track.trk").c_str(), track.header, track.tiles.data(),
                                  track.path.data(), static_cast<int>(track.path.size()));
  if (!ok) error = directory + "/track.trk: cannot write the file";
  const TrackTheme::Look look{source.theme, source.seed, source.dusk};
  ok = ok && TrackTheme::writeTiles(look, track.tiles, directory, error);
  ok = ok && ContentFiles::writePng(directory + "/ground.png", TrackTheme::toScreenDepth(TrackTheme::ground(look)), error);
  ok = ok && ContentFiles::writePng(directory + "/sky.png", TrackTheme::toScreenDepth(TrackTheme::sky(look)), error);
  ok = ok && ContentFiles::writeAtomically(directory + "/music.mod.tag", music, error);
  if (!ok) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return 0;
}
