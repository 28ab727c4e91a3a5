/*
 * Steps the runner itself, one step at a time, and builds up a lap from the car's state before and
 * after each step. A finished lap replaces the best one only if it is faster and within the
 * ghost's limits. run() must come before write(), which turns the best lap into ghost bytes and
 * those into a challenge.
 */
#include "ChallengeRecorder.h"

#include "Car.h"
#include "Challenge.h"
#include "DataFile.h"
#include "Environment.h"
#include "TagFile.h"

void ChallengeRecorder::run() {
  Car* car = runner.getCar(0);
  GhostLap lap;
  bool recording = false;
  uint32_t first = 0;
  for (uint32_t step = 0; runner.getStep() < runner.getStepLimit() && !runner.allFinished(); step++) {
    if (!recording && !car->hasFinished()) {
      lap.clear();
      // Saved before the step runs, so that the input recorded as step 0 applies to exactly this
      // state.
      lap.start = car->saveState();
      first = step;
      recording = true;
    }
    const int lapsBefore = car->getLapCount(), gateBefore = car->getGateIndex(), startBefore = car->lapStart;
    runner.step();
    if (!recording) continue;
    // The controls the step ran with: the pilot's, set before the car moved.
    // Crossing the line of the last lap hands the car to the computer within
    // the step; that is after the step's own controls.
    uint32_t inputs = car->packInputs();
    // Without this the last lap of the race would look computer-driven to the test below and be
    // dropped.
    if (car->hasFinished() && car->getLapCount() != lapsBefore) inputs &= ~uint32_t(Car::InputSelfDriving);
    lap.inputs.record(step - first, inputs);
    if (car->getGateIndex() == gateBefore) continue;
    if (car->getLapCount() == lapsBefore) {
      // Stored under the gate just reached. Entry 0 is the line and gets the whole lap time
      // further down.
      lap.gateTime[car->getGateIndex()] = car->getLapTime();
      continue;
    }
    recording = false;
    // Both ends count: a lap from step 1500 that crosses the line in step 4499 has 3000 steps.
    lap.steps = step - first + 1;
    // The time between two values of lapStart, subtracted unsigned so that a clock that wraps
    // around does not overflow.
    lap.lapTime = lap.gateTime[0] =
        static_cast<int>(static_cast<uint32_t>(car->lapStart) - static_cast<uint32_t>(startBefore));
    bool own = true;
    for (const StepLog::Change& c : lap.inputs.getChanges()) own = own && !(c.value & Car::InputSelfDriving);
    // The comparison is strict, so of two equal laps the earlier one stays.
    if (own && lap.lapTime > 0 && lap.lapTime <= GhostLap::MaxLapTime && lap.steps <= GhostLap::MaxSteps &&
        (!best.valid() || lap.lapTime < best.lapTime)) {
      best = lap;
    }
  }
}

bool ChallengeRecorder::write(const std::string& path, const std::string& track, const std::string& car,
                              std::string& why) const {
  if (car.empty()) {
    why = "the first car has no name (no car is installed)";
    return false;
  }
  if (!best.valid()) {
    why = "the first car drove no whole lap of its own";
    return false;
  }
  Environment* env = runner.getEnvironment();
  const std::string trackName = "tracks/" + track + "/track.trk";
  const char* found = env->getFramework()->findResource(trackName.c_str(), true);
  const std::string trackFile = found ? found : "";
  const uint32_t check = GhostLap::dataCheck(*runner.getCar(0), trackFile.c_str());
  // The ghost's bytes as the game's ghost file holds them, beside the target.
  const std::string ghostPath = path + ".ghost";
  {
    // The inner scope destroys the tag file before its bytes are read back.
    WriteTagFile ghost(ghostPath.c_str());
    if (!best.write(ghost, track, car, check) || !ghost.commit()) {
      why = "cannot write " + ghostPath;
      return false;
    }
  }
  std::vector<unsigned char> bytes;
  const bool read = DataFile::read(ghostPath.c_str(), GhostLap::MaxFileBytes, bytes);
  std::remove(ghostPath.c_str());
  Challenge challenge;
  // This text stands when the read fails, because make() is then not called.
  const char* reason = "cannot read the lap back";
  if (!read || !challenge.make(bytes, track, car, check, Challenge::trackCheckOf(trackFile.c_str()), {}, reason)) {
    why = reason;
    return false;
  }
  WriteTagFile file(path.c_str());
  if (!challenge.write(file) || !file.commit()) {
    why = "cannot write " + path;
    return false;
  }
  return true;
}
