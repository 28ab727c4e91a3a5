// The computer driver: full thrust and a straight wheel while the ground
// ahead is good; the nearest probe that meets off-track, dirt or border ground
// lifts the thrust, brakes if it is near, and steers towards a point ahead on
// the track's AI path. No memory: every decision comes from the car's state.
#include "Car.h"
#include "Environment.h"
#include "Track.h"

void Car::setAiState(bool enabled) {
  aiEnabled = enabled;
  if (!enabled) {
    setBrake(false);
    setThrust(false);
    setSteering(0);
  }
}

void Car::updateAi() {
  Environment* env = getEnvironment();
  Track* track = env ? env->track : nullptr;
  if (!track) return;
  drive(track);
  // After the finish: no faster than a gentle coast.
  if (hasFinished() && speed > coastSpeed) {
    setThrust(false);
    setBrake(speed > 2 * coastSpeed);
  }
}

void Car::drive(Track* track) {

  const Vector pos = getOrigin();
  const bool onDirt = Track::tileIsDirt(static_cast<unsigned char>(track->getCell(pos)));

  // Where the car will be in 32, 80, 112 and 128 steps; at low speed the
  // velocity says little, so the probes go along the heading instead.
  Vector probe[4];
  if (speed >= 1024) {
    static constexpr scalar ahead[4] = {0x20000, 0x50000, 0x70000, 0x80000};
    for (int k = 0; k < 4; k++) probe[k] = pos + velocity * ahead[k];
  } else {
    static constexpr scalar ahead[4] = {0x2000, 0x4000, 0x8000, 0x10000};
    const Vector forward(FPCos(angle), 0, FPSin(angle));
    for (int k = 0; k < 4; k++) probe[k] = pos + forward * ahead[k];
  }

  for (int i = 0; i < 4; i++) {
    if (!track->isAiPathInReach(probe[i])) continue;
    const unsigned char tile = static_cast<unsigned char>(track->getCell(probe[i]));
    if (speed < 128) {
      setThrust(true);
      setBrake(false);
      return;
    }
    if (!Track::shouldAiAvoidTile(tile)) {
      setBrake(false);
      setThrust(true);
      setSteering(0);
      continue;
    }
    scalar lookahead = WrapMul(speed, 16);
    if (lookahead < 0x10000) lookahead = 0x10000;
    Vector target;
    if (!track->getNextPointOnAiPath(pos, target, lookahead)) continue;
    if (!onDirt && i <= 1) setBrake(true);
    // Danger seen only by the farthest probe changes nothing more.
    if (i == 3) continue;
    Vector a = target - pos;
    a.normalize();
    Vector b = probe[i] - pos;
    b.normalize();
    const scalar dot = b.dot(a);
    if (!onDirt) setThrust(false);
    if (dot > 1792 && speed < 800) track->getNextPointOnAiPath(pos, target, 0x8000);
    const Vector c = (probe[i] - pos).cross(target - pos);
    setSteering(c.y < 0 ? 1 : -1);
    return;
  }
}
