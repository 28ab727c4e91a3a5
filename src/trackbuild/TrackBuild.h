// TrackBuild: a track source made into the folder the game races, as the game
// and the track tool both do it. Every problem is a sentence naming the file
// and, where there is one, the line ("FILE:LINE: message"), the way a track's
// author reads them from the tool and the editor shows them.
//
// The songs a track may name are found in a data directory
// (DATA/music/SONG.mod.tag) or, without one, as their sources beside the
// track's folder (../music/SONG.song), as in the source tree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "TrackCompiler.h"
#include "TrackSource.h"
#include "TrackValidator.h"

class TrackBuild {
public:
  struct Result {
    std::vector<std::string> problems;  // empty when the track passed
    // Beside each problem, the map cell it lies at (an editor marks it
    // there), or none (x < 0) for one of the source's lines as a whole.
    std::vector<TrackValidator::Cell> cells;
    double lapLength = 0;               // cells along the centre line
    double turboCells = 0;              // the most turbo cells one line along the lap crosses
    bool ok() const { return problems.empty(); }
  };

  // The longest source read: a shipped one has 2 KiB at the most, and
  // nothing larger is read into memory.
  static constexpr size_t MaxSourceBytes = 64 * 1024;

  // The name the menus show: the file name without its folder and ".track".
  static std::string trackName(const std::string& fileName);

  // Reads, compiles and validates a source; writes nothing. `source` and
  // `track` keep what was made, for a caller that goes on to race or write
  // it.
  static Result checkFile(const std::string& fileName, const std::string& data, TrackSource& source,
                          TrackCompiler& track);
  // The same for a source held in memory; fileName names it in the problems.
  static Result checkText(const std::string& fileName, const std::string& text, const std::string& data,
                          TrackSource& source, TrackCompiler& track);
  static Result checkText(const std::string& fileName, const std::string& text, const std::string& data);

  // Writes a checked track into `directory`: track.trk, the tiles the map
  // uses, ground.png, sky.png and music.mod.tag, a copy of the packed song in
  // DATA/music. False with `error` set when a file cannot be written.
  static bool write(const TrackSource& source, const TrackCompiler& track, const std::string& data,
                    const std::string& directory, std::string& error);

  // Puts a checked track in `directory` in place of what an earlier build
  // left there: every file is written into a folder beside it first
  // (".NAME.build"), and only when all are made do they replace the old
  // ones, track.trk last, so that the folder never holds a mix to race. The
  // files a build does not make (the player's records and ghosts) stay.
  // When a file cannot be made, the old build is removed all the same
  // (`removeBuilt`): a failed build never leaves the old track to race.
  static bool install(const TrackSource& source, const TrackCompiler& track, const std::string& data,
                      const std::string& directory, std::string& error);
  // Removes from `directory` the files a build makes, and the folder when
  // nothing else is left in it.
  static void removeBuilt(const std::string& directory);
  // Whether a build makes a file of this name.
  static bool isBuiltFile(const std::string& name);

  // Checks a source held in memory and installs it in `directory` when it
  // passes; when it does not, removes the old build there.
  static Result buildText(const std::string& fileName, const std::string& text, const std::string& data,
                          const std::string& directory);

private:
  static Result finish(const std::string& fileName, const std::string& data, TrackSource& source,
                       TrackCompiler& track, bool parsed);
};
