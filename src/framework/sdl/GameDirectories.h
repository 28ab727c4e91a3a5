// Where the game reads its data and where the player's own files go.
//
// The data directory is the first of these that exists (see
// dataDirectoryCandidates): the one named by --data, which must exist;
// "../../data" from the working directory, where a game started from its
// build tree finds it; the installed one, PREFIX/share/games/skimmer, found
// from the executable's own place (PREFIX/games or PREFIX/bin), so that an
// install under any prefix, or unpacked anywhere, starts from any directory.
// With none there the game says where it looked.
//
// The player's files (settings, controls, records) are written beside the
// data when that directory can be written, as a game run from its build tree
// always has. An installed game, or a data directory that cannot be written,
// keeps them in $XDG_DATA_HOME/skimmer (~/.local/share/skimmer by default)
// and reads them from there first: the shipped files are the starting point.
#pragma once

#include <string>
#include <vector>

// The data directories looked at, in the order they are tried. `dataOption`
// is --data's value (null when not given); `installed` the installed data
// directory (empty when it cannot be known).
std::vector<std::string> dataDirectoryCandidates(const char* dataOption, const std::string& installed);

// PREFIX/share/games/skimmer for the running executable in PREFIX/<dir>;
// empty when the executable's path cannot be read.
std::string installedDataDirectory();
// The same for an executable at `executable`.
std::string installedDataDirectoryFor(const std::string& executable);

// The directory for the player's files: $XDG_DATA_HOME/skimmer when that is
// an absolute path (the base directory rules ignore a relative one), else
// $HOME/.local/share/skimmer; empty when neither is known.
std::string userSaveDirectory(const char* xdgDataHome, const char* home);

class GameDirectories {
public:
  // The way the game has always run: data and the player's files in
  // "../../data".
  GameDirectories();

  // Picks the data directory and the save directory (`saves`, used when the
  // player's files cannot stay beside the data). False, changing nothing,
  // when no candidate exists.
  bool choose(const char* dataOption, const std::string& installed, const std::string& saves);

  // The path to open for a data-relative name. Reading, a player's file
  // already in the save directory wins over the data directory's; writing,
  // it goes to the save directory, whose subdirectories are made on the way.
  // A file of a shipped track or car (under "tracks/" or "cars/") that the
  // data directory has is always the data directory's.
  std::string pathFor(const char* name, bool forWriting) const;

  const std::string& data() const { return dataDir; }
  // Empty: the player's files live beside the data.
  const std::string& saves() const { return saveDir; }

private:
  std::string dataDir;
  std::string saveDir;
};
