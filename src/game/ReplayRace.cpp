/*
 * Runs a recorded race again on an environment's cars, and ties a record to the game version and
 * the track and car files it was made with. Sign stores the version and checksums, and
 * matchesInstalled compares them before a replay. Begin seats the field, then step feeds the cars
 * the recorded clock, pauses and inputs for one step at a time. Snapshots taken on the way let
 * seek jump without running the race from its start. End has to follow, because the environment's
 * clock is held from begin on.
 */
#include "ReplayRace.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <type_traits>
#include <vector>

#include "Car.h"
#include "ContentName.h"
#include "DataFile.h"
#include "DirectoryList.h"
#include "Environment.h"
#include "Field.h"
#include "Track.h"
#include "TrackPlace.h"

#ifndef SKIMMER_GAME_VERSION
#define SKIMMER_GAME_VERSION "unknown"
#endif

namespace {

// The profile and map files are a few kilobytes; anything near this is not
// one the game would load either.
constexpr uint64_t MaxCheckedBytes = 16u << 20;

// The CRC-32 of a file's bytes; 0 stands for a file that is not found or cannot be read. Without a
// framework the path is used as it is.
uint32_t fileCheck(Game::Framework* framework, const char* path) {
  const char* resolved = framework ? framework->findResource(path, true) : path;
  std::vector<unsigned char> bytes;
  if (!resolved || !resolved[0] || !DataFile::read(resolved, MaxCheckedBytes, bytes)) return 0;
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, bytes.data(), static_cast<uInt>(bytes.size()));
  return static_cast<uint32_t>(crc);
}

// FNV-1a over the bytes of 64-bit words.
struct Hash {
  uint64_t value = 0xcbf29ce484222325ull;
  void add(int64_t v) {
    const uint64_t u = static_cast<uint64_t>(v);
    // Takes the low byte first by shifting, so the hash does not depend on the machine's byte
    // order.
    for (int i = 0; i < 8; i++) {
      value ^= (u >> (8 * i)) & 0xff;
      value *= 0x100000001b3ull;
    }
  }
  void add(const Vector& v) {
    add(v.x);
    add(v.y);
    add(v.z);
  }
};

}  // namespace

const char* ReplayRace::gameVersion() { return SKIMMER_GAME_VERSION; }

uint32_t ReplayRace::trackCheck(Game::Framework* framework, const std::string& track) {
  return fileCheck(framework, TrackPlace::file(framework, track, "track.trk").c_str());
}

uint32_t ReplayRace::carCheck(Game::Framework* framework, const std::string& car) {
  return fileCheck(framework, TrackPlace::carFile(framework, car, "acceleration.dat").c_str());
}

// Fills carChecks in the order of the cars, one for each, because matchesInstalled pairs the two
// lists by index.
void ReplayRace::sign(Game::Framework* framework, Replay& replay) {
  replay.gameVersion = gameVersion();
  replay.trackCheck = trackCheck(framework, replay.track);
  replay.carChecks.clear();
  for (const std::string& car : replay.cars) replay.carChecks.push_back(carCheck(framework, car));
}

// Sets error only when it returns false, to the first mismatch found. Presence is tested before
// the checksum, so that a missing track or car is reported as such and not as a different one.
bool ReplayRace::matchesInstalled(Game::Framework* framework, const Replay& replay, std::string& error) {
  if (replay.gameVersion != gameVersion()) {
    error = "recorded by version " + replay.gameVersion + " of the game, this is " + gameVersion();
    return false;
  }
  // Only what the game's own menus list counts as installed.
  auto listed = [framework](const char* folder, const std::string& name) {
    const char* path = framework ? framework->findResource(folder, true) : nullptr;
    if (!path || !path[0]) return false;
    const std::vector<std::string> names = DirectoryList::subdirectories(path);
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  // Or an add-on the game has built.
  auto built = [framework](const std::string& file) {
    return DataFile::exists(framework ? framework->findResource(file.c_str(), true) : nullptr);
  };
  if (!TrackPlace::isShipped(framework, replay.track) && !built(TrackPlace::file(framework, replay.track, "track.trk"))) {
    error = "the track \"" + replay.track + "\" is not installed";
    return false;
  }
  if (trackCheck(framework, replay.track) != replay.trackCheck) {
    error = "the track \"" + replay.track + "\" is not the one it was recorded on";
    return false;
  }
  for (size_t i = 0; i < replay.cars.size(); i++) {
    const std::string& car = replay.cars[i];
    if (!listed("cars", car) && !built(TrackPlace::carFile(framework, car, "acceleration.dat"))) {
      error = "the car \"" + car + "\" is not installed";
      return false;
    }
    if (carCheck(framework, car) != replay.carChecks[i]) {
      error = "the car \"" + car + "\" is not the one it was recorded with";
      return false;
    }
  }
  return true;
}

ReplayRace::ReplayRace(Environment* e, const Replay& r)
    : env(e), replay(r), at(r) {}

// Can be called again to restart: the position and the snapshots are reset along with the cars.
void ReplayRace::begin() {
  Set<Car*>& cars = env->getCars();
  // As the game seats its field: the drivers from the seed after the cars,
  // the grid, then the grid again as the countdown begins.
  Field::seatDrivers(cars, 1, replay.driverSeed, replay.difficulty);
  for (int i = 0; i < cars.getCount(); i++) {
    cars.getItem(i)->lapsToFinish = replay.laps;
    cars.getItem(i)->prepareForRace(i);
    cars.getItem(i)->show();
  }
  for (int i = 0; i < cars.getCount(); i++) cars.getItem(i)->prepareForRace(i);
  at = Position(replay);
  snapshotCars = cars.getCount();
  snapshots.clear();
  carStates.clear();
  // Rounded up, so a long record gets wider intervals instead of more snapshots. If MaxSnapshots
  // were 100, 1050 steps would need an interval of at least (1050 + 99) / 100 = 11.
  snapshotSteps = std::max(SnapshotSteps, (replay.steps + MaxSnapshots - 1) / MaxSnapshots);
  const size_t count = replay.steps / snapshotSteps + 1;
  snapshots.reserve(count);
  carStates.reserve(count * size_t(snapshotCars));
  env->holdClock(replay.clockBase + replay.startClock);
  if (replay.started) {
    for (int i = 0; i < cars.getCount(); i++) cars.getItem(i)->startRace();
  }
}

void ReplayRace::step() {
  if (atEnd()) return;
  // Taken before the step changes anything, and only when it is the next one due. With an interval
  // of 10, step 20 is stored only while two snapshots exist, so running over it again after a seek
  // back adds no duplicate.
  if (at.stepCount % snapshotSteps == 0 && at.stepCount / snapshotSteps == snapshots.size()) takeSnapshot();
  Set<Car*>& cars = env->getCars();
  const uint32_t shift = at.pauses.value(at.stepCount);
  if (shift != at.pauseTotal) {
    // Pauses are recorded as a running total, so the cars' times move only by the growth: from 300
    // to 800 shifts them by 500.
    const int delta = static_cast<int>(shift - at.pauseTotal);
    for (int i = 0; i < cars.getCount(); i++) cars.getItem(i)->adjustTimes(delta);
    at.pauseTotal = shift;
  }
  // The clock is set before the cars move, so that they run this step at the recorded time.
  env->holdClock(replay.clockBase + at.clock.value(at.stepCount));
  Field::step(cars, env->getTrack(), at.inputs.value(at.stepCount));
  at.stepCount++;
}

void ReplayRace::seek(uint32_t target) {
  target = std::min(target, replay.steps);
  if (!snapshots.empty()) {
    // With snapshots every 10 steps up to 50, target 47 picks the one at 40. From step 12 it is
    // restored and 7 steps are run; from 43 it lies behind, so only 4 steps are run. Going back
    // always restores.
    const size_t k = std::min<size_t>(target / snapshotSteps, snapshots.size() - 1);
    if (target < at.stepCount || snapshots[k].stepCount > at.stepCount) restoreSnapshot(k);
  }
  while (at.stepCount < target) step();
}

void ReplayRace::takeSnapshot() {
  Set<Car*>& cars = env->getCars();
  // A field that changed since begin() is not the one the record runs.
  if (cars.getCount() != snapshotCars) return;
  snapshots.push_back(at);
  // States lie flat, snapshotCars to a snapshot, so snapshot k starts at k * snapshotCars.
  for (int i = 0; i < cars.getCount(); i++) carStates.push_back(cars.getItem(i)->saveState());
}

void ReplayRace::restoreSnapshot(size_t k) {
  Set<Car*>& cars = env->getCars();
  if (cars.getCount() != snapshotCars) return;
  at = snapshots[k];
  const Car::State* states = &carStates[k * size_t(snapshotCars)];
  for (int i = 0; i < cars.getCount(); i++) cars.getItem(i)->restoreState(states[i]);
  // The clock as the step before left it held (begin's, before the first).
  env->holdClock(replay.clockBase + (at.stepCount == 0 ? replay.startClock : replay.clock.at(at.stepCount - 1)));
}

void ReplayRace::end() { env->releaseClock(); }

// Equal results need the same step count, the same car order and equal marked fields.
uint64_t ReplayRace::stateHash(Set<Car*>& cars, int64_t steps) {
  Hash h;
  h.add(steps);
  // The fields CarState::forEachField marks, in its order (it says why not all).
  for (int i = 0; i < cars.getCount(); i++) {
    const Car::State& state = *cars.getItem(i);
    Car::State::forEachField(state, [&](const auto& v, bool hashed) {
      if (!hashed) return;
      if constexpr (std::is_same_v<std::decay_t<decltype(v)>, Vector>) {
        h.add(v);
      } else {
        h.add(int64_t(v));
      }
    });
  }
  return h.value;
}
