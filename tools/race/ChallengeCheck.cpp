/*
 * Reads a challenge, finds or builds its track, loads the track and car, compares their data with
 * what the challenge expects, and only then drives the lap again. The steps run from cheap to
 * costly, and the first that fails puts its reason in `why` and ends the check. The framework
 * supplies both files and clock, so it is created before the environment and car and outlives
 * them. The result is filled in along the way, so a refused challenge can leave it partly set.
 */
#include "ChallengeCheck.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "Car.h"
#include "Challenge.h"
#include "ChallengeTrack.h"
#include "DirectoryList.h"
#include "Environment.h"
#include "RaceFramework.h"
#include "StepLog.h"
#include "Track.h"
#include "engine/Video.h"

namespace {

// The race host with the player's files (the cache an add-on is built
// into) in a temporary folder, removed with it.
class CarriedFramework : public RaceFramework {
public:
  using RaceFramework::RaceFramework;
  ~CarriedFramework() override {
    // The error code form keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    if (!place.empty()) std::filesystem::remove_all(place, ignored);
  }
  bool makePlace() {
    std::error_code failed;
    std::string pattern = (std::filesystem::temp_directory_path(failed) / "skimmer-challenge-XXXXXX").string();
    // mkdtemp replaces the X's in the string itself, so `pattern` holds the real folder name
    // afterwards. `place` is set only on success, and the destructor removes nothing else.
    if (failed || !mkdtemp(pattern.data())) return false;
    place = pattern;
    return true;
  }
  // Sends "settings.tag" and names that begin with "cache/" to the temporary folder, and the rest
  // to the data directory. A redirected path is returned whether or not the file exists, since it
  // may be about to be written. The pointer lasts until the next redirected call.
  const char* findResource(const char* name, bool lookup) override {
    const std::string n = name ? name : "";
    if (place.empty() || (n != "settings.tag" && n.compare(0, 6, "cache/") != 0)) {
      return RaceFramework::findResource(name, lookup);
    }
    resolved = place + "/" + n;
    return resolved.c_str();
  }

private:
  std::string place, resolved;
};

bool listed(const std::string& dataDirectory, const char* folder, const std::string& name) {
  const std::vector<std::string> names = DirectoryList::subdirectories((dataDirectory + "/" + folder).c_str());
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

bool ChallengeCheck::run(const std::string& dataDirectory, const std::string& path, Result& result,
                         std::string& why) {
  Challenge challenge;
  std::string reason;
  if (!challenge.read(path.c_str(), reason)) {
    why = "challenge " + path + " refused: " + reason;
    return false;
  }
  result.track = challenge.track;
  result.car = challenge.car;
  result.recordedTime = challenge.lap.lapTime;
  result.steps = challenge.lap.steps;
  const std::string refused = "challenge " + path + " refused: ";
  // Only a challenge without a source needs its track installed; the other kind brings its own.
  if (challenge.source.empty() && !listed(dataDirectory, "tracks", challenge.track)) {
    why = refused + "no track \"" + challenge.track + "\" in " + dataDirectory + "/tracks";
    return false;
  }
  if (!listed(dataDirectory, "cars", challenge.car)) {
    why = refused + "no car \"" + challenge.car + "\" in " + dataDirectory + "/cars";
    return false;
  }
  // An add-on track is built from the source the challenge carries in a
  // temporary place of its own, never among the data or a player's files.
  CarriedFramework framework(dataDirectory);
  if (!challenge.source.empty() && !framework.makePlace()) {
    why = refused + "no temporary place to build its track in";
    return false;
  }
  if (!ChallengeTrack::prepare(&framework, challenge, reason)) {
    why = refused + reason;
    return false;
  }
  Game::PixelFormat format(16);
  Game::Surface screen(&format, 176, 208);
  Environment env(nullptr, &framework, &screen);
  if (!env.getTrack()->load(challenge.track.c_str(), 4, false)) {
    why = refused + "the track \"" + challenge.track + "\" does not load";
    return false;
  }
  const std::string trackFile = ChallengeTrack::compiledFile(&framework, challenge.track);
  auto car = std::make_unique<Car>(&env);
  car->load(challenge.car.c_str());
  car->silent = true;
  const char* mismatch = "";
  if (!challenge.matches(Challenge::trackCheckOf(trackFile.c_str()),
                         GhostLap::dataCheck(*car, trackFile.c_str()), mismatch)) {
    why = refused + mismatch;
    return false;
  }
  // As the time trial drives its ghost: the car outside any race's pool.
  framework.setTickCount(0);
  const int startMs = env.getTimeInMs();
  car->restoreState(challenge.lap.start);
  // Read after the restore, so that laps already counted in the start state are not taken for the
  // one driven here.
  const int lapsBefore = car->getLapCount();
  StepLog::Cursor inputs(challenge.lap.inputs);
  uint32_t lapEnd = 0;
  // Stops at the first line crossing. lapEnd counts steps from 1, so a crossing in pass 2999 gives
  // 3000, and 0 is left to mean that the line was not reached.
  for (uint32_t step = 0; step < challenge.lap.steps && lapEnd == 0; step++) {
    framework.advance();
    car->applyInputs(inputs.value(step));
    car->update(env.getTrack());
    if (car->getLapCount() != lapsBefore) lapEnd = step + 1;
  }
  if (lapEnd != challenge.lap.steps) {
    why = refused + (lapEnd == 0 ? "its lap does not reach the line" : "its lap ends before its last step");
    return false;
  }
  result.drivenTime = env.getTimeInMs() - startMs;
  // A lap driven in 30000 ms passes with a recorded time from 29950 to 30050, both included.
  if (std::abs(result.drivenTime - result.recordedTime) > FrameSlackMs) {
    why = refused + "the lap it records takes " + std::to_string(result.drivenTime) + " ms, not " +
          std::to_string(result.recordedTime);
    return false;
  }
  return true;
}
