// Race bookkeeping: the starting grid, the gates, laps, times and rank. Times
// are milliseconds of the environment's clock; -1 means none.
#include "Car.h"
#include "Mixer.h"
#include "RaceEnvironment.h"
#include "Track.h"

int Car::getGateCount() {
  return Track::GateCount;
}

void Car::prepareForRace(int position) {
  velocity = Vector{};
  carNumber = position;
  thrustPos = 0;
  lapCount = 0;
  gateIndex = 0;
  energy = fullEnergy;
  bestLapTime = -1;
  raceTime = -1;
  raceStart = 0;
  steeringWheelPos = 0;
  lapStart = 0;
  angleSpeed = 0;
  setAiState(position > 0);

  RaceEnvironment* env = getEnvironment();
  Track* track = env ? env->getTrack() : nullptr;
  if (!track) return;
  // The player's car takes the last slot, the computer cars fill the slots
  // ahead of it in reverse order.
  const int slot = env->getCars().getCount() - 1 - position;
  setOrigin(track->getStartingPosition(slot));
  angle = track->getStartingAngle();

  if (carNumber == 0 && engineSound) {
    if (Channel* channel = env->getEngineSoundChannel()) channel->playSample(engineSound, 1, true);
  }
  // Settles the pose and the angle before the first frame is drawn.
  update(track);
}

void Car::startRace() {
  RaceEnvironment* env = getEnvironment();
  const int now = env ? env->getTimeInMs() : 0;
  bestLapTime = -1;
  raceTime = -1;
  raceStart = lapStart = now;
}

void Car::adjustTimes(int delta) {
  lapStart = WrapAdd(lapStart, delta);
  raceStart = WrapAdd(raceStart, delta);
}

void Car::updateGate() {
  RaceEnvironment* env = getEnvironment();
  Track* track = env ? env->getTrack() : nullptr;
  if (!track) return;
  const int next = (gateIndex + 1) % Track::GateCount;
  LineSegment* gate = track->getGate(static_cast<unsigned int>(next));
  if (!gate || !gate->isInside(getOrigin())) return;
  const int previous = gateIndex;
  gateIndex = next;
  if (next >= previous) return;
  // A finished car coasts on; its laps are over.
  if (hasFinished()) return;

  // Gate 3 to gate 0: a lap is complete.
  const int now = env->getTimeInMs();
  const int lap = WrapSub(now, lapStart);
  if (bestLapTime == -1 || lap < bestLapTime) bestLapTime = lap;
  lapCount++;
  lapStart = now;
  if (!hasFinished() && lapCount == lapsToFinish) {
    // Ranked before raceTime is set, so the car still counts by progress.
    // By the distance along the road: by the straight line to the next gate
    // two cars crossing the line side by side could share a rank.
    finishingRank = getPosition();
    raceTime = WrapSub(now, raceStart);
    setAiState(true);
  }
}

int Car::getLapTime() {
  RaceEnvironment* env = getEnvironment();
  return WrapSub(env ? env->getTimeInMs() : 0, lapStart);
}

int Car::getRaceTime() {
  if (hasFinished()) return raceTime;
  RaceEnvironment* env = getEnvironment();
  return WrapSub(env ? env->getTimeInMs() : 0, raceStart);
}

int64_t Car::getRaceProgress() {
  const int64_t passed = int64_t(gateIndex) + int64_t(Track::GateCount) * lapCount;
  RaceEnvironment* env = getEnvironment();
  Track* track = env ? env->getTrack() : nullptr;
  const unsigned int lastIndex = static_cast<unsigned int>(gateIndex);
  const unsigned int nextIndex = static_cast<unsigned int>((gateIndex + 1) % Track::GateCount);
  const int64_t position = track ? track->getAiPathPosition(getOrigin()) : -1;
  const bool gatesValid = track && track->getGate(lastIndex) && track->getGate(nextIndex);
  // A path whose segments all have no length (one node) measures nothing.
  const int64_t lap = track ? track->getAiPathLapLength() : 0;
  int64_t since = 0;
  if (position >= 0 && gatesValid && lap > 0) {
    const int64_t from = track->getGatePathPosition(lastIndex);
    const int64_t span = ((track->getGatePathPosition(nextIndex) - from) % lap + lap) % lap;
    since = ((position - from) % lap + lap) % lap;
    // Beyond the next gate without having passed it: either past the next
    // one, or still short of the last gate (on the grid, or pushed back),
    // which counts as the distance still to go to it.
    if (since > span) since = since - span < lap - since ? span : since - lap;
  }
  return (passed << 32) + since;
}

int Car::getPosition() {
  if (hasFinished()) return finishingRank;
  RaceEnvironment* env = getEnvironment();
  if (!env) return 1;
  const int64_t mine = getRaceProgress();
  int position = 1;
  for (int i = 0; i < env->getCars().getCount(); i++) {
    Car* other = env->getCars().getItem(i);
    if (other && other != this && other->getRaceProgress() > mine) position++;
  }
  return position;
}

int Car::getRank() {
  if (hasFinished()) return finishingRank;
  RaceEnvironment* env = getEnvironment();
  if (!env) return 1;
  Track* track = env->getTrack();
  const int progress = gateIndex + 4 * lapCount;
  int rank = 1;
  for (int i = 0; i < env->getCars().getCount(); i++) {
    Car* other = env->getCars().getItem(i);
    if (!other || other == this) continue;
    const int otherProgress = other->gateIndex + 4 * other->lapCount;
    if (otherProgress > progress) {
      rank++;
    } else if (otherProgress == progress) {
      // Equal progress means the same next gate. Without a valid gate there
      // is nothing to measure from: the two count as equal.
      LineSegment* gate = track ? track->getGate(static_cast<unsigned int>((gateIndex + 1) % Track::GateCount)) : nullptr;
      if (!gate) continue;
      const scalar mine = (getOrigin() - gate->getCenter()).manhattanNorm();
      const scalar theirs = (other->getOrigin() - gate->getCenter()).manhattanNorm();
      if (theirs < mine) rank++;
    }
  }
  return rank;
}
