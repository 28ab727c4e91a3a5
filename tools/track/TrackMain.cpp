// skimmer_track: compiles a track source into the files the game reads.
//
//   skimmer_track check SRC.track
//       compile and validate only; every error as "FILE:LINE: message"
//   skimmer_track build SRC.track DATA-DIR
//       writes DATA-DIR/tracks/NAME/ with track.trk, the tile images the map
//       uses, ground.png, sky.png and music.mod.tag (a copy of the packed
//       song DATA-DIR/music/SONG.mod.tag that the source names)
//
// NAME is the source's file name without ".track": the name the menus show.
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
#include "TrackSource.h"
#include "TrackTheme.h"
#include "TrackValidator.h"

namespace {

// The game lists and finds tracks of names up to this length.
constexpr size_t MaxNameLength = ContentName::MaxLength;

int usage() {
  std::fputs("usage: skimmer_track check SRC.track\n"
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

bool compile(const std::string& fileName, TrackSource& source, TrackCompiler& track) {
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
  std::string error;
  if (!track.compile(source, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  for (const std::string& e : TrackValidator::check(source, track)) {
    std::fprintf(stderr, "%s\n", e.c_str());
    ok = false;
  }
  return ok;
}

bool readFile(const std::string& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// The game shows every texture in 5:6:5: the bits it drops are left out of
// the files as well, which keeps fewer colours and smaller files for the
// same picture.
RgbImage toScreenDepth(RgbImage image) {
  for (uint32_t& p : image.pixels) p &= 0xF8FCF8;
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string command = argv[1];
  const std::string fileName = argv[2];
  if (command == "check" && argc == 3) {
    TrackSource source;
    TrackCompiler track;
    return compile(fileName, source, track) ? 0 : 1;
  }
  if (command != "build" || argc != 4) return usage();
  TrackSource source;
  TrackCompiler track;
  if (!compile(fileName, source, track)) return 1;
  const std::string data = argv[3];
  const std::string directory = data + "/tracks/" + trackName(fileName);
  std::vector<uint8_t> music;
  const std::string song = data + "/music/" + source.music + ".mod.tag";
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
  bool used[256] = {};
  for (unsigned char t : track.tiles) used[t] = true;
  for (int id = 1; id < 256 && ok; id++)
    if (used[id])
      ok = ContentFiles::writePng(directory + "/tile" + std::to_string(id) + ".png", toScreenDepth(TrackTheme::tile(look, id)),
                                  error);
  ok = ok && ContentFiles::writePng(directory + "/ground.png", toScreenDepth(TrackTheme::ground(look)), error);
  ok = ok && ContentFiles::writePng(directory + "/sky.png", toScreenDepth(TrackTheme::sky(look)), error);
  ok = ok && ContentFiles::writeAtomically(directory + "/music.mod.tag", music, error);
  if (!ok) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return 0;
}
