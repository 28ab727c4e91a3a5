/*
 * Turns track and car names into paths for their files and for the records and ghosts kept about
 * them. A name that is a folder in the data directory leads to "tracks/" or "cars/", another one
 * to a cache folder, and that choice is made afresh from the disk at each call. The paths of
 * records and ghosts also carry the CRC-32 of the track file, so an edited track starts with none.
 * The path builders only put strings together; makePlayerFolder has to run before a first save.
 */
#include "TrackPlace.h"

#include <sys/stat.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "ContentName.h"
#include "DataFile.h"
#include "DirectoryList.h"
#include "Track.h"

namespace TrackPlace {

namespace {

// An overlong name is cut here but refused by shippedIn, so with a framework it ends up under the
// cache folder.
std::string bounded(const std::string& name) { return name.substr(0, ContentName::MaxLength); }

// Zero-padded to eight digits, 0x1a2b giving "00001a2b": hasRecordsOfAnyVersion recognises record
// files by that fixed width.
std::string hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

}  // namespace

namespace {

// Whether `name` is a folder of the data directory's `kind` ("tracks", "cars").
bool shippedIn(Game::Framework* framework, const char* kind, const std::string& name) {
  if (!framework || name.empty() || name.size() > ContentName::MaxLength) return false;
  const char* folder = framework->findResource(kind, true);
  if (!folder || !folder[0]) return false;
  struct stat info;
  return stat((std::string(folder) + "/" + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

bool isShipped(Game::Framework* framework, const std::string& name) { return shippedIn(framework, "tracks", name); }

std::string folder(Game::Framework* framework, const std::string& name) {
  // Without a framework there is no data directory to look in, and every name counts as shipped.
  if (!framework || isShipped(framework, name)) return "tracks/" + bounded(name);
  return std::string(CacheFolder) + "/" + bounded(name);
}

bool isShippedCar(Game::Framework* framework, const std::string& name) { return shippedIn(framework, "cars", name); }

std::string carFile(Game::Framework* framework, const std::string& name, const char* leaf) {
  const bool shipped = !framework || isShippedCar(framework, name);
  return std::string(shipped ? "cars" : CarCacheFolder) + "/" + bounded(name) + "/" + leaf;
}

std::string file(Game::Framework* framework, const std::string& name, const char* leaf) {
  return folder(framework, name) + "/" + leaf;
}

uint32_t check(Game::Framework* framework, const std::string& name) {
  const std::string trackFile = file(framework, name, "track.trk");
  const char* resolved = framework ? framework->findResource(trackFile.c_str(), true) : trackFile.c_str();
  std::vector<unsigned char> bytes;
  // 0 stands for a file that can't be found or read, the same value a Track holds before loading.
  if (!resolved || !resolved[0] || !DataFile::read(resolved, Track::MaxFileBytes, bytes)) return 0;
  return static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), bytes.data(), static_cast<uInt>(bytes.size())));
}

std::string recordsFile(const std::string& name, uint32_t check) {
  return std::string(RecordsFolder) + "/" + bounded(name) + "-" + hex(check) + ".tag";
}

std::string ghostFile(const std::string& name, uint32_t check, const std::string& car) {
  return std::string(RecordsFolder) + "/" + bounded(name) + "-" + hex(check) + "-ghost-" + bounded(car) + ".tag";
}

std::string oldRecordsFile(const std::string& name) { return "tracks/" + bounded(name) + "/times.tag"; }

std::string oldGhostFile(const std::string& name, const std::string& car) {
  return "tracks/" + bounded(name) + "/ghost-" + bounded(car) + ".tag";
}

bool hasRecordsOfAnyVersion(Game::Framework* framework, const std::string& name) {
  const std::string prefix = bounded(name) + "-";
  // NAME-CHECK.tag: the name, a dash, eight hex digits and the suffix.
  for (const std::string& leaf : DirectoryList::files(playerFolder(framework, RecordsFolder).c_str(), ".tag")) {
    // For "oval" the prefix has 5 characters, so the leaf must have 17 and its first non-hex
    // character at 13, the dot. Ghost files are longer and drop out.
    if (leaf.size() == prefix.size() + 8 + 4 && leaf.compare(0, prefix.size(), prefix) == 0 &&
        leaf.find_first_not_of("0123456789abcdef", prefix.size()) == prefix.size() + 8) {
      return true;
    }
  }
  return false;
}

std::string playerFolder(Game::Framework* framework, const char* folder) {
  if (!framework || !folder) return std::string();
  // The player's directory is where the settings file is written; asking
  // for the folder itself as a place to write would make it on the way.
  const char* settings = framework->findResource("settings.tag", false);
  const std::string path = settings ? settings : "";
  // "a/settings.tag" with folder "b" gives "a/b"; a path without a slash gives "./b".
  const size_t slash = path.rfind('/');
  return (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/" + folder;
}

bool makePlayerFolder(Game::Framework* framework, const char* folder) {
  const std::string path = playerFolder(framework, folder);
  if (path.empty()) return false;
  std::error_code ignored;
  // The return value is false for a folder that already exists, so success is judged by
  // is_directory instead.
  std::filesystem::create_directories(path, ignored);
  return std::filesystem::is_directory(path, ignored);
}

}  // namespace TrackPlace
