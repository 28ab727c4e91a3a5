/*
 * Builds a throwaway data directory holding one compiled track, its tile pictures and a link to
 * the cars, then points a race framework at it and races the track there. Errors come back as a
 * list of texts, and failing to write the directory ends the check before a race starts.
 */
#include "TrackRaceCheck.h"

#include <cstdlib>
#include <filesystem>

#include "DirectoryList.h"
#include "RaceFramework.h"
#include "Track.h"
#include "TrackRaces.h"
#include "TrackTheme.h"

namespace {

// A directory of its own under the system's temporary one, gone with it.
struct Scratch {
  std::filesystem::path path;
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "skimmer-track-XXXXXX").string();
    // mkdtemp fills in the X's in place, so it needs a writable buffer. If it fails the path stays
    // empty, which check() tests before it creates a directory.
    if (mkdtemp(pattern.data())) path = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
};

}  // namespace

std::vector<std::string> TrackRaceCheck::check(const TrackSource& source, const TrackCompiler& track,
                                               const std::string& name, const std::string& carsDirectory,
                                               int64_t stepsAtATime) {
  const int firstLine = source.points.empty() ? 0 : source.points.front().line;
  // Declared before the framework and the races, so it is destroyed after them and the files
  // outlive both.
  Scratch scratch;
  std::error_code made;
  const std::filesystem::path dir = scratch.path / "tracks" / name;
  std::string written;
  if (scratch.path.empty() || !std::filesystem::create_directories(dir, made) ||
      !Track::writeTrackFile((dir / "track.trk").c_str(), track.header, track.tiles.data(), track.path.data(),
                             static_cast<int>(track.path.size())) ||
      !TrackTheme::writeTiles(TrackTheme::Look{source.theme, source.seed, source.dusk}, track.tiles, dir.string(),
                              written))
    return {source.where(firstLine, "cannot race the track: no room for it in the temporary directory " + written)};
  std::error_code linked;
  // An absolute target is needed because a relative one would be resolved from the scratch
  // directory. remove_all later deletes the link, not the cars behind it.
  if (!carsDirectory.empty() && std::filesystem::is_directory(carsDirectory))
    std::filesystem::create_directory_symlink(std::filesystem::absolute(carsDirectory), scratch.path / "cars", linked);

  RaceFramework framework(scratch.path.string());
  TrackRaces races(&framework, source, track, name,
                   DirectoryList::subdirectories((scratch.path / "cars").string().c_str()));
  if (stepsAtATime <= 0) races.runAll();
  while (!races.done()) races.advance(stepsAtATime);
  return races.getErrors();
}
