#include "framework/sdl/GameDirectories.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace {

const char* const BuildTreeData = "../../data";
const char* const InstalledData = "share/games/skimmer";

bool isDirectory(const std::string& path) {
  struct stat s;
  return stat(path.c_str(), &s) == 0 && S_ISDIR(s.st_mode);
}

bool isRegularFile(const std::string& path) {
  struct stat s;
  return stat(path.c_str(), &s) == 0 && S_ISREG(s.st_mode);
}

// Everything before the last '/' of `path` ("" when there is none).
std::string parentOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Makes every directory on the way to `file` inside `root`, `root` itself
// included; a failure shows later, when the file cannot be written.
void makeParents(const std::string& root, const std::string& file) {
  const std::string path = root + "/" + file;
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    mkdir(path.substr(0, slash).c_str(), 0755);
  }
}

std::string joined(const std::string& dir, const char* name) { return dir + "/" + name; }

}  // namespace

std::vector<std::string> dataDirectoryCandidates(const char* dataOption, const std::string& installed) {
  if (dataOption) return {dataOption};
  std::vector<std::string> candidates{BuildTreeData};
  if (!installed.empty()) candidates.push_back(installed);
  return candidates;
}

std::string installedDataDirectoryFor(const std::string& executable) {
  const std::string binDir = parentOf(executable);
  if (binDir.empty()) return std::string();
  return parentOf(binDir) + "/" + InstalledData;
}

std::string installedDataDirectory() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return std::string();
  path[n] = 0;
  return installedDataDirectoryFor(path);
}

std::string userSaveDirectory(const char* xdgDataHome, const char* home) {
  if (xdgDataHome && xdgDataHome[0] == '/') return std::string(xdgDataHome) + "/skimmer";
  if (home && home[0] == '/') return std::string(home) + "/.local/share/skimmer";
  return std::string();
}

GameDirectories::GameDirectories() : dataDir(BuildTreeData) {}

bool GameDirectories::choose(const char* dataOption, const std::string& installed, const std::string& saves) {
  std::string found;
  for (const std::string& candidate : dataDirectoryCandidates(dataOption, installed)) {
    if (isDirectory(candidate)) {
      found = candidate;
      break;
    }
  }
  if (found.empty()) return false;
  // An installed game never writes into its install, even when it could (run
  // as root); elsewhere the player's files stay beside the data they came
  // with while that directory can be written.
  const bool isInstalled = !dataOption && !installed.empty() && found == installed;
  const bool writable = access(found.c_str(), W_OK) == 0;
  // Trailing slashes would only double up in every path.
  while (found.size() > 1 && found.back() == '/') found.pop_back();
  dataDir = found;
  saveDir = (isInstalled || !writable) ? saves : std::string();
  return true;
}

std::string GameDirectories::pathFor(const char* name, bool forWriting) const {
  if (saveDir.empty()) return joined(dataDir, name);
  const std::string saved = joined(saveDir, name);
  if (forWriting) {
    makeParents(saveDir, name);
    return saved;
  }
  // The installed tracks' and cars' own files come from the data directory
  // whatever the player's directory holds: a folder there under a shipped
  // name does not replace the shipped one.
  const std::string shipped = joined(dataDir, name);
  const std::string n = name;
  if ((n.rfind("tracks/", 0) == 0 || n.rfind("cars/", 0) == 0) && isRegularFile(shipped)) return shipped;
  return isRegularFile(saved) ? saved : shipped;
}
