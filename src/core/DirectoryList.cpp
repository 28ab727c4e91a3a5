/*
 * Both listings read one directory level, skip dot names (which covers "." and ".."), check each
 * entry's type with stat and sort once the directory is closed.
 */
#include "DirectoryList.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

std::vector<std::string> DirectoryList::subdirectories(const char* path) {
  std::vector<std::string> names;
  if (!path || !*path) {
    return names;
  }
  DIR* dir = opendir(path);
  if (!dir) {
    return names;
  }
  while (struct dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (name[0] == '.') {
      continue;
    }
    std::string leaf(name);
    if (leaf.size() > MaxNameLength) {
      continue;
    }
    std::string full = std::string(path) + "/" + leaf;
    struct stat info;
    // stat follows links, so a linked directory is listed; a dangling link or an entry deleted
    // meanwhile fails here and is skipped.
    if (stat(full.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
      continue;
    }
    names.push_back(std::move(leaf));
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> DirectoryList::files(const char* path, const char* suffix) {
  std::vector<std::string> names;
  if (!path || !*path || !suffix) return names;
  DIR* dir = opendir(path);
  if (!dir) return names;
  const size_t suffixLength = strlen(suffix);
  while (struct dirent* entry = readdir(dir)) {
    const std::string leaf(entry->d_name);
    // The size test must precede the subtraction, which would wrap for shorter names. With ".car",
    // "a.car" has 5 > 4 characters and compares from position 1; nonzero means a different ending.
    if (leaf[0] == '.' || leaf.size() <= suffixLength || leaf.compare(leaf.size() - suffixLength, suffixLength, suffix))
      continue;
    struct stat info;
    if (stat((std::string(path) + "/" + leaf).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    names.push_back(leaf);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}
