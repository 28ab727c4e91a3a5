/*
 * Lists the subdirectories of a path by checking each entry with stat, then sorting the names that
 * pass.
 */
#include "DirectoryList.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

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
    // stat follows symbolic links, so a link to a directory is listed, while a dangling link fails
    // and is skipped.
    struct stat info;
    if (stat(full.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
      continue;
    }
    names.push_back(std::move(leaf));
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}
