// TrackOrder: the track menu's order and each track's difficulty, from
// "order.txt" beside the track directories. One track a line, its name and
// then a word (easy, medium, hard); '#' starts a comment line. The listed
// tracks come first in the file's order, every other installed track after
// them in name order; a name that is not installed is left out with a line
// on standard error. Without the file the tracks keep their name order.
#pragma once

#include <string>
#include <vector>

struct TrackOrder {
  struct Entry {
    std::string name;
    std::string difficulty;  // empty: not given
  };

  static constexpr const char* FileName = "order.txt";

  // From the text of a list and the installed tracks (in name order).
  static std::vector<Entry> parse(const std::string& text, const std::vector<std::string>& installed);
  // The installed tracks under tracksPath in the menu's order.
  static std::vector<Entry> read(const char* tracksPath);
};
