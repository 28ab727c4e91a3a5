/*
 * Builds a throwaway data directory on disk for a whole-game test and reads back what the game
 * leaves in it. The constructor settles the root path first, since every later step joins its
 * names to it, then writes the parts the options ask for. Tests may afterwards replace files, cars
 * or tracks, and should do so before asking for record or ghost names, because those depend on the
 * bytes of the track file at the moment of the call. The destructor deletes the tree unless it is
 * marked to be kept.
 */
#include "GameTestData.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "ContentFiles.h"
#include "MeshFile.h"
#include "TagFile.h"
#include "TestFont.h"
#include "TrackBuilder.h"
#include "TrackPlace.h"

namespace {

// Ink becomes white and background black, both with alpha 255, so the glyph shape is carried by
// colour and not by transparency.
std::vector<unsigned char> fontRgba(const Game::Surface& s) {
  std::vector<unsigned char> rgba;
  rgba.reserve(size_t(s.width) * s.height * 4);
  for (int y = 0; y < s.height; y++) {
    for (int x = 0; x < s.width; x++) {
      unsigned char v = s.getPixel(x, y) ? 255 : 0;
      rgba.insert(rgba.end(), {v, v, v, 255});
    }
  }
  return rgba;
}

std::vector<unsigned char> solid(int w, int h, unsigned char r, unsigned char g, unsigned char b) {
  std::vector<unsigned char> rgba;
  for (int i = 0; i < w * h; i++) rgba.insert(rgba.end(), {r, g, b, 255});
  return rgba;
}

}  // namespace

GameTestData::GameTestData() : GameTestData(Options()) {}

GameTestData::GameTestData(const Options& options) {
  if (!options.directory.empty()) {
    path = options.directory;
    // Marks a directory the caller named as not ours to delete, before anything is written to it.
    keep = true;
    TrackBuilder::makeDirectories(path);
  } else {
    char pattern[] = "/tmp/skimmer-game-XXXXXX";
    // mkdtemp fills in the X's in place, hence a writable array and not a string literal. On
    // failure the path stays empty.
    if (mkdtemp(pattern)) path = pattern;
  }
  // With an empty path, file() would give names directly under the filesystem root, so nothing is
  // written; the destructor makes the same check.
  if (path.empty()) return;

  if (options.fonts) {
    TrackBuilder::makeDirectories(file("fonts"));
    Game::PixelFormat format(16, 0xf800, 11, 0x07e0, 5, 0x001f, 0);
    auto small = TestFont::make(&format, 1);
    auto big = TestFont::make(&format, 2);
    writePng(file("fonts/default.png"), small->width, small->height, fontRgba(*small));
    writePng(file("fonts/big.png"), big->width, big->height, fontRgba(*big));
  }
  if (options.dots) {
    writePng(file("reddot.png"), 3, 3, solid(3, 3, 255, 0, 0));
    writePng(file("bluedot.png"), 3, 3, solid(3, 3, 0, 0, 255));
  }
  if (options.logo) {
    std::vector<unsigned char> rgba;
    for (int y = 0; y < 32; y++) {
      for (int x = 0; x < 64; x++) {
        // The largest values are 63 * 4 = 252 and 31 * 8 = 248, so the gradient never wraps within
        // a byte.
        rgba.insert(rgba.end(), {static_cast<unsigned char>(x * 4), static_cast<unsigned char>(y * 8), 200, 255});
      }
    }
    writePng(file("logo.png"), 64, 32, rgba);
  }
  if (options.music) {
    TrackBuilder::makeDirectories(file("music"));
    write("music/menu.mod.tag", {'n', 'o', 't', ' ', 'm', 'u', 's', 'i', 'c'});
  }
  if (!options.cars.empty()) TrackBuilder::makeDirectories(file("cars"));
  for (const std::string& car : options.cars) addCar(car);
  if (!options.tracks.empty()) {
    TrackBuilder::makeDirectories(file("tracks"));
    // The shared ground and sky every track falls back to: grass in a
    // checker and a sky darkening upwards, so that white text stands out.
    std::vector<unsigned char> ground;
    for (int y = 0; y < 256; y++) {
      for (int x = 0; x < 256; x++) {
        bool dark = ((x / 16) + (y / 16)) % 2 == 0;
        ground.insert(ground.end(), {32, static_cast<unsigned char>(dark ? 96 : 128), 32, 255});
      }
    }
    writePng(file("tracks/ground.png"), 256, 256, ground);
    std::vector<unsigned char> sky;
    for (int y = 0; y < 64; y++) {
      for (int x = 0; x < 256; x++) {
        sky.insert(sky.end(), {static_cast<unsigned char>(40 + y), static_cast<unsigned char>(60 + y * 2), 200, 255});
      }
    }
    writePng(file("tracks/sky.png"), 256, 64, sky);
  }
  for (const std::string& track : options.tracks) {
    addTrack(track);
    if (options.music) write("tracks/" + track + "/music.mod.tag", {'n', 'o', 'n', 'e'});
  }
}

GameTestData::~GameTestData() {
  if (path.empty() || keep) return;
  std::string command = "rm -rf '" + path + "'";
  if (system(command.c_str()) != 0) fprintf(stderr, "could not remove %s\n", path.c_str());
}

bool GameTestData::exists(const std::string& name) const { return access(file(name).c_str(), F_OK) == 0; }

// A missing file reads as an empty vector, the same as an empty one; exists() tells them apart.
std::vector<unsigned char> GameTestData::read(const std::string& name) const {
  std::ifstream in(file(name), std::ios::binary);
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Takes a name relative to the data directory, creates its parent directories and replaces
// existing content. Failures are not reported, so a test that depends on the file should check for
// it.
void GameTestData::write(const std::string& name, const std::vector<unsigned char>& bytes) const {
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(file(name)).parent_path(), ignored);
  std::ofstream out(file(name), std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Unlike write(), this takes a full path, so callers pass the name through file() first. It
// creates no directories itself.
bool GameTestData::writePng(const std::string& name, int width, int height, const std::vector<unsigned char>& rgba) {
  std::string error;
  if (ContentFiles::writePngBytes(name, width, height, 4, rgba, error)) return true;
  fprintf(stderr, "%s\n", error.c_str());
  return false;
}

// The look and the speed both come from the first letter alone, so cars sharing an initial are
// identical. For "arrow", 97 * 37 = 3589 leaves a tint of 5 in a byte; "blade" gets 42.
void GameTestData::addCar(const std::string& name) const {
  std::string dir = file("cars/" + name);
  TrackBuilder::makeDirectories(dir);
  MeshFile::makeHull(10, 11, 0x0600, 0x0300, 0x0c00).write((dir + "/mesh.mesh").c_str());
  // A texture in two colours picked from the name, so cars tell apart.
  unsigned char tint = static_cast<unsigned char>(name.empty() ? 0 : name[0] * 37);
  std::vector<unsigned char> rgba;
  for (int y = 0; y < 256; y++) {
    for (int x = 0; x < 256; x++) {
      bool stripe = ((x / 32) + (y / 32)) % 2 == 0;
      rgba.insert(rgba.end(), {static_cast<unsigned char>(stripe ? 255 : tint), static_cast<unsigned char>(stripe ? tint : 64),
                               static_cast<unsigned char>(stripe ? 32 : 255 - tint), 255});
    }
  }
  writePng(dir + "/texture.png", 256, 256, rgba);
  // A profile in the text form the game reads: speed threshold, thrust, turn.
  std::ofstream profile(dir + "/acceleration.dat");
  // "arrow" gives 97 % 4 = 1, so its first row is 2600 104 96; "blade" gives 2 and 2800 112 96.
  // The last row's threshold is the largest 32-bit int, so no int speed lies beyond the table.
  int boost = name.empty() ? 0 : name[0] % 4;
  profile << 2400 + 200 * boost << " " << 96 + 8 * boost << " 96\n"
          << "6000 64 72\n8000 16 64\n2147483647 12 64\n";
}

void GameTestData::addTrack(const std::string& name) const { addTrack(name, TrackBuilder()); }

// Tile images go into the tracks directory shared by all tracks. Their picture depends on the id
// alone, so two tracks using the same id write the same image.
void GameTestData::addTrack(const std::string& name, const TrackBuilder& builder) const {
  builder.write(path, name);
  // The rasterizer draws tiles of 32 x 32 texels: give every tile id the
  // map uses a tile image of that size, with a grain so the road shows
  // speed, in the builder's colour for that id.
  bool used[256] = {};
  for (unsigned char t : builder.tiles) used[t] = true;
  // Id 0 gets no image even when the map uses it.
  for (int t = 1; t < 256; t++) {
    if (!used[t]) continue;
    std::vector<unsigned char> rgba;
    for (int y = 0; y < 32; y++) {
      for (int x = 0; x < 32; x++) {
        int shade = ((x / 4 + y / 4) % 2) ? 0 : 24;
        // Darkens a channel, or brightens it when it is too dark to subtract from, so the grain
        // shows and nothing wraps. For tile 18, red 34 becomes 10 and blue 10 becomes 34.
        auto channel = [shade](int v) { return static_cast<unsigned char>(v > shade ? v - shade : v + shade); };
        rgba.insert(rgba.end(), {channel((t * 73) & 255), channel((t * 151) & 255), channel((t * 29) & 255), 255});
      }
    }
    writePng(file("tracks/tile" + std::to_string(t) + ".png"), 32, 32, rgba);
  }
}

std::vector<GameTestData::Record> GameTestData::records(const std::string& track) const {
  std::vector<Record> entries;
  TagFile tags(file(recordsName(track)).c_str());
  int id;
  // Any tag other than 0 or 1 ends the list.
  while ((id = tags.readTag()) == 0 || id == 1) {
    unsigned char bytes[20] = {};
    tags.readData(bytes, sizeof bytes);
    // 16 bytes of name, then the time, little-endian.
    const unsigned char* t = bytes + 16;
    // Widening to unsigned before shifting keeps the top byte out of the sign bit. Bytes 10 27 00
    // 00 in hex give 10000.
    int time = int(uint32_t(t[0]) | uint32_t(t[1]) << 8 | uint32_t(t[2]) << 16 | uint32_t(t[3]) << 24);
    // A name may fill all 16 bytes with no terminator, so the length is capped before the time
    // bytes.
    entries.push_back({id, time, std::string(reinterpret_cast<char*>(bytes), strnlen(reinterpret_cast<char*>(bytes), 16))});
  }
  return entries;
}

namespace {

// CRC-32 of the whole track file, seeded by the first call with a null buffer. A missing track
// gives 0. Changing the track changes this value, so records() then looks for a different file.
uint32_t trackCheck(const GameTestData& data, const std::string& track) {
  const std::vector<unsigned char> bytes = data.read("tracks/" + track + "/track.trk");
  return static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), bytes.data(), static_cast<uInt>(bytes.size())));
}

}  // namespace

std::string GameTestData::recordsName(const std::string& track) const {
  return TrackPlace::recordsFile(track, trackCheck(*this, track));
}

std::string GameTestData::ghostName(const std::string& track, const std::string& car) const {
  return TrackPlace::ghostFile(track, trackCheck(*this, track), car);
}
