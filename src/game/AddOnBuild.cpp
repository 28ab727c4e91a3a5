// Building an add-on track from its source into the player's cache.
#include "AddOns.h"

#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "CarDesign.h"
#include "ContentFiles.h"
#include "DataFile.h"
#include "DirectoryList.h"
#include "SourceText.h"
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

// The data directory: where the songs a track names and the shipped cars are.
std::string dataDirectory(Game::Framework* framework) {
  const char* tracks = framework ? framework->findResource("tracks", true) : nullptr;
  return std::filesystem::path(tracks ? tracks : "").parent_path().string();
}

// Builds the source at `sourcePath` (of `leaf`, "NAME.track") into
// CACHE/NAME with `build` unless the folder holds the build of these very
// bytes already (its `made` file there and the stamp matching).
template <typename Build>
bool buildCached(Game::Framework* framework, const std::string& name, const std::string& leaf,
                 const std::string& sourcePath, const char* cacheFolder, const char* made, std::string& error,
                 Build build) {
  std::vector<unsigned char> source;
  if (!DataFile::read(sourcePath.c_str(), AddOns::MaxSourceBytes, source)) {
    error = leaf + ": cannot be read whole";
    return false;
  }
  const std::string cache = TrackPlace::playerFolder(framework, cacheFolder);
  if (cache.empty()) {
    error = leaf + ": no place to build it in";
    return false;
  }
  const std::string folder = cache + "/" + name;
  const std::string stampPath = folder + "/" + StampFile;
  const std::string stamp = stampFor(source);
  std::error_code ignored;
  if (readStamp(stampPath) == stamp && std::filesystem::is_regular_file(folder + "/" + made, ignored)) return true;
  // Whatever was built before goes first: a build that fails leaves nothing
  // to race.
  std::filesystem::remove_all(folder, ignored);
  std::filesystem::create_directories(folder, ignored);
  if (!build(std::string(source.begin(), source.end()), folder, error)) {
    std::filesystem::remove_all(folder, ignored);
    return false;
  }
  if (!writeStamp(stampPath, stamp)) {
    // Built but not kept: it is raced, and built again next time.
    std::fprintf(stderr, "%s: the build of %s is not kept (%s)\n", leaf.c_str(), name.c_str(), folder.c_str());
  }
  return true;
}

bool writeText(const std::string& path, const std::string& text, std::string& error) {
  return ContentFiles::writeAtomically(path, std::vector<uint8_t>(text.begin(), text.end()), error);
}

}  // namespace

bool AddOns::buildTrack(Game::Framework* framework, const std::string& name, const std::string& sourcePath,
                        std::string& error) {
  const std::string leaf = name + TrackSuffix;
  return buildCached(framework, name, leaf, sourcePath, TrackPlace::CacheFolder, "track.trk", error,
                     [&](const std::string& text, const std::string& folder, std::string& why) {
                       const TrackBuild::Result result = TrackBuild::buildText(leaf, text, dataDirectory(framework), folder);
                       if (result.ok()) return true;
                       why = result.problems.front();
                       if (result.problems.size() > 1) why += " (and " + std::to_string(result.problems.size() - 1) + " more)";
                       return false;
                     });
}

bool AddOns::buildCarried(Game::Framework* framework, const std::string& name,
                          const std::vector<unsigned char>& source, std::string& error) {
  const std::string leaf = name + TrackSuffix;
  if (const char* problem = nameProblem(name)) {
    error = leaf + ": " + problem;
    return false;
  }
  if (source.empty() || source.size() > MaxSourceBytes) {
    error = leaf + ": no source of a size a track can have";
    return false;
  }
  if (!TrackPlace::makePlayerFolder(framework, CarriedFolder)) {
    error = leaf + ": no place to keep it in";
    return false;
  }
  const std::string path = TrackPlace::playerFolder(framework, CarriedFolder) + "/" + leaf;
  std::vector<unsigned char> kept;
  // Written only when it differs: the cache's stamp then holds.
  if (!DataFile::read(path.c_str(), MaxSourceBytes, kept) || kept != source) {
    if (!ContentFiles::writeAtomically(path, std::vector<uint8_t>(source.begin(), source.end()), error)) return false;
  }
  return buildTrack(framework, name, path, error);
}

bool AddOns::buildCar(Game::Framework* framework, const std::string& name, const std::string& sourcePath,
                      std::string& error) {
  const std::string leaf = name + CarSuffix;
  return buildCached(framework, name, leaf, sourcePath, TrackPlace::CarCacheFolder, "acceleration.dat", error,
                     [&](const std::string& text, const std::string& folder, std::string& why) {
                       SourceText lines;
                       lines.setText(leaf, text);
                       CarDesign car;
                       if (!car.parse(lines)) {
                         why = car.getError();
                         return false;
                       }
                       // The engine's sound is the first shipped car's: a
                       // source names no recipe of its own.
                       const std::string data = dataDirectory(framework);
                       const std::vector<std::string> shipped = DirectoryList::subdirectories((data + "/cars").c_str());
                       std::vector<unsigned char> engine;
                       if (!shipped.empty()) DataFile::read((data + "/cars/" + shipped[0] + "/engine.wav").c_str(), MaxEngineBytes, engine);
                       if (!car.makeMesh().write((folder + "/mesh.mesh").c_str())) {
                         why = leaf + ": cannot write its mesh in " + folder;
                         return false;
                       }
                       return ContentFiles::writePng(folder + "/texture.png", car.makeTexture(), why) &&
                              writeText(folder + "/about.txt", car.aboutText(), why) &&
                              (engine.empty() || ContentFiles::writeAtomically(folder + "/engine.wav", engine, why)) &&
                              writeText(folder + "/acceleration.dat", car.profileText(), why);
                     });
}
