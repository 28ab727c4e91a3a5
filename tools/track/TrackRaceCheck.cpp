#include "TrackRaceCheck.h"

#include <cstdlib>
#include <filesystem>

#include "Car.h"
#include "RaceRunner.h"
#include "RaceWatch.h"
#include "Track.h"
#include "TrackTheme.h"

namespace {

// The source line of the cell, or of the centre-line sample nearest it.
int lineNear(const TrackSource& source, const TrackCompiler& track, int cx, int cy) {
  if (cx >= 0 && cy >= 0 && cx < Track::MapSize && cy < Track::MapSize && track.lineAt(cx, cy)) return track.lineAt(cx, cy);
  int line = source.points.empty() ? 0 : source.points.front().line;
  double best = 1e30;
  for (const TrackCompiler::Sample& c : track.centre) {
    const double d = (c.x - cx - 0.5) * (c.x - cx - 0.5) + (c.y - cy - 0.5) * (c.y - cy - 0.5);
    if (d < best) best = d, line = c.line;
  }
  return line;
}

// A directory of its own under the system's temporary one, gone with it.
struct Scratch {
  std::filesystem::path path;
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "skimmer-track-XXXXXX").string();
    if (mkdtemp(pattern.data())) path = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
};

}  // namespace

std::vector<std::string> TrackRaceCheck::check(const TrackSource& source, const TrackCompiler& track,
                                               const std::string& name, const std::string& carsDirectory) {
  const int firstLine = source.points.empty() ? 0 : source.points.front().line;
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
  if (!carsDirectory.empty() && std::filesystem::is_directory(carsDirectory))
    std::filesystem::create_directory_symlink(std::filesystem::absolute(carsDirectory), scratch.path / "cars", linked);

  struct Field {
    const char* name;
    int difficulty;
    uint32_t seed;
  };
  static const Field fields[] = {
      {"plain drivers, seed 1", -1, 1}, {"plain drivers, seed 2", -1, 2},
      {"Hard drivers, seed 1", Car::Hard, 1}, {"Hard drivers, seed 2", Car::Hard, 2}};
  std::vector<std::string> errors;
  for (const Field& f : fields) {
    RaceRunner::Options options;
    options.dataDirectory = scratch.path.string();
    options.track = name;
    options.laps = Laps;
    options.seed = f.seed;
    options.difficulty = f.difficulty;
    RaceRunner runner(options);
    std::string error;
    if (!runner.setUp(error)) {
      errors.push_back(source.where(firstLine, "cannot race the track: " + error));
      return errors;
    }
    RaceWatch watch(runner);
    RaceWatch::run(runner, watch);
    const std::string race = std::string("racing it (") + f.name + "), ";
    if (!watch.getFaults().empty()) {
      const RaceWatch::Fault& fault = watch.getFaults().front();
      errors.push_back(source.where(lineNear(source, track, fault.cellX, fault.cellY), race + RaceWatch::describe(fault)));
      continue;
    }
    for (int i = 0; i < runner.getCarCount(); i++) {
      Car* car = runner.getCar(i);
      if (car->hasFinished()) continue;
      const Vector p = car->getOrigin();
      const int cx = (p.x >> 13) + Track::MapSize / 2, cy = (p.z >> 13) + Track::MapSize / 2;
      errors.push_back(source.where(lineNear(source, track, cx, cy),
                                    race + "car " + std::to_string(i) + " did not finish " + std::to_string(Laps) +
                                        " laps: it ended near cell " + std::to_string(cx) + "," + std::to_string(cy)));
      break;
    }
  }
  return errors;
}
