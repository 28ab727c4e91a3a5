// Medals: every shipped track's bronze, silver, gold and maker's lap times,
// from "medals.txt" beside the track directories. One track a line: its
// name, then the four times as M:SS.t (or M:SS.hh), each faster than the one
// before; '#' starts a comment, at the start of a line or after the times.
// A line that breaks these rules is left out with a line on standard error;
// a track without a line has no medals.
#pragma once

#include <array>
#include <string>
#include <vector>

class Medals {
public:
  enum Medal { None = -1, Bronze = 0, Silver, Gold, Maker, Count };
  using Times = std::array<int, Count>;  // ms, bronze first

  static constexpr const char* FileName = "medals.txt";

  struct Entry {
    std::string track;
    Times times;
  };

  // From the text of a list; `from` names it in the lines about bad ones.
  static std::vector<Entry> parse(const std::string& text, const char* from);
  // The list under tracksPath (empty without one).
  static std::vector<Entry> read(const char* tracksPath);
  static const Entry* find(const std::vector<Entry>& list, const std::string& track);

  // The best medal a lap of `lapTime` ms wins (None for no lap or too slow).
  static Medal won(const Times& times, int lapTime);
  // The medal to chase after `won`: the next better one, None after the maker's.
  static Medal next(Medal won) { return won == Maker ? None : static_cast<Medal>(won + 1); }
  static const char* name(Medal m);
};
