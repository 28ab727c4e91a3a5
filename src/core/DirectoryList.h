// The car and track menus are listings of the subdirectories of "cars" and
// "tracks". The listing is sorted byte-wise so that menus, the car preview and
// the track records line up the same way on every machine, whatever order the
// file system returns.
#pragma once

#include <string>
#include <vector>

#include "ContentName.h"

class DirectoryList {
public:
  // The longest car or track name; longer directory names are left out of
  // the listing, since the paths of the files inside them are never built.
  static constexpr size_t MaxNameLength = ContentName::MaxLength;

  // The subdirectories of path, sorted; names starting with '.' and names
  // longer than MaxNameLength are skipped. A missing or unreadable path gives
  // an empty list.
  static std::vector<std::string> subdirectories(const char* path);
  // The regular files of path whose names end in `suffix`, sorted, whatever
  // their length (the caller judges the names); names starting with '.' are
  // skipped. A missing or unreadable path gives an empty list.
  static std::vector<std::string> files(const char* path, const char* suffix);
};
