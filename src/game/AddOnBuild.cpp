// Building an add-on track from its source into the player's cache.
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "AddOns.h"
#include "DataFile.h"
#include "TrackBuild.h"
#include "TrackPlace.h"

#ifndef SKIMMER_GAME_VERSION
#define SKIMMER_GAME_VERSION "unknown"
#endif

namespace {

// The stamp the cache keeps beside a build: what it was built from.
constexpr const char* StampFile = "source.check";

std::string stampFor(const std::vector<unsigned char>& source) {
  char text[64];
  const uint32_t crc =
      static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), source.data(), static_cast<uInt>(source.size())));
  // The game's version too: another game may build the same source into
  // another track.
  std::snprintf(text, sizeof text, "%08x %zu %s\n", crc, source.size(), SKIMMER_GAME_VERSION);
  return text;
}

std::string readStamp(const std::string& path) {
  std::vector<unsigned char> bytes;
  if (!DataFile::read(path.c_str(), 256, bytes)) return std::string();
  return std::string(bytes.begin(), bytes.end());
}

bool writeStamp(const std::string& path, const std::string& stamp) {
  const std::string temporary = path + ".tmp";
  FILE* f = std::fopen(temporary.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(stamp.data(), 1, stamp.size(), f) == stamp.size();
  if (std::fclose(f) != 0 || !written) {
    std::remove(temporary.c_str());
    return false;
  }
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace

bool AddOns::buildTrack(Game::Framework* framework, const std::string& name, const std::string& sourcePath,
                        std::string& error) {
  const std::string leaf = name + TrackSuffix;
  std::vector<unsigned char> source;
  if (!DataFile::read(sourcePath.c_str(), MaxSourceBytes, source)) {
    error = leaf + ": cannot be read whole";
    return false;
  }
  const std::string cache = TrackPlace::playerFolder(framework, TrackPlace::CacheFolder);
  if (cache.empty()) {
    error = leaf + ": no place to build it in";
    return false;
  }
  const std::string folder = cache + "/" + name;
  const std::string stampPath = folder + "/" + StampFile;
  const std::string stamp = stampFor(source);
  std::error_code ignored;
  if (readStamp(stampPath) == stamp && std::filesystem::is_regular_file(folder + "/track.trk", ignored)) return true;
  // Whatever was built before goes first: a build that fails leaves no
  // track to race.
  std::filesystem::remove_all(folder, ignored);
  std::filesystem::create_directories(folder, ignored);
  const char* tracks = framework ? framework->findResource("tracks", true) : nullptr;
  const std::string data = std::filesystem::path(tracks ? tracks : "").parent_path().string();
  const TrackBuild::Result result =
      TrackBuild::buildText(leaf, std::string(source.begin(), source.end()), data, folder);
  if (!result.ok()) {
    std::filesystem::remove_all(folder, ignored);
    error = result.problems.front();
    if (result.problems.size() > 1) error += " (and " + std::to_string(result.problems.size() - 1) + " more)";
    return false;
  }
  if (!writeStamp(stampPath, stamp)) {
    // Built but not kept: it is raced, and built again next time.
    std::fprintf(stderr, "%s: the build of %s is not kept (%s)\n", leaf.c_str(), name.c_str(), folder.c_str());
  }
  return true;
}
