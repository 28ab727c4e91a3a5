#include "ScriptedPilot.h"

#include "Car.h"
#include "FixedPointVector.h"
#include "Track.h"

namespace {

// The unit direction from `from` to `to` in the ground plane, or false when
// the two lie on top of each other.
bool directionTo(const Vector& from, const Vector& to, Vector& out) {
  out = to - from;
  out.y = 0;
  if (out.x == 0 && out.z == 0) return false;
  // Far points are shortened first so that the squared length fits.
  while (FPAbs(out.x) > 0x400000 || FPAbs(out.z) > 0x400000) {
    out.x >>= 1;
    out.z >>= 1;
  }
  out.normalize();
  return true;
}

// The sine and cosine (16.16) of the turn from heading `f` to direction `t`,
// both unit vectors; a positive sine is a turn towards a growing angle.
void turnBetween(const Vector& f, const Vector& t, int64_t& sine, int64_t& cosine) {
  sine = (int64_t(f.x) * t.z - int64_t(f.z) * t.x) >> 16;
  cosine = (int64_t(f.x) * t.x + int64_t(f.z) * t.z) >> 16;
}

}  // namespace

void ScriptedPilot::drive(Car& car, const Track& track, int64_t step) {
  if (car.aiEnabled || step % Interval != 0) return;
  decide(car, track);
}

void ScriptedPilot::decide(Car& car, const Track& track) {
  const Vector pos = car.getOrigin();
  // The distance covered in one look's interval, in world units: velocity is
  // kept at 16 times the world scale, and a look lasts 16 steps.
  const scalar v = car.getSpeed() > 0 ? FPSqrt(car.getSpeed()) : 0;

  Vector target;
  if (!track.getNextPointOnAiPath(pos, target, 0x8000 + 2 * v)) {
    car.setThrust(true);
    car.setBrake(false);
    car.setSteering(0);
    return;
  }
  const Vector heading(FPCos(car.getAngle()), 0, FPSin(car.getAngle()));
  Vector toTarget;
  if (style == Careless && directionTo(pos, target, toTarget)) {
    // Nine cells (8192 world units each) to the right of the way ahead: the
    // edge of the widest road, beyond it on narrower ones.
    const Vector right(-toTarget.z, 0, toTarget.x);
    target = target + right * (9 * 8192);
  }
  int64_t sine = 0, cosine = 0x10000;
  if (directionTo(pos, target, toTarget)) turnBetween(heading, toTarget, sine, cosine);

  // The road further on, as far as the car goes in seven looks: a point
  // there well off the nose is a sharp turn coming.
  bool sharp = cosine < 0xd000;
  for (int looks = 4; looks <= 7 && !sharp; looks += 3) {
    Vector far, toFar;
    int64_t farSine = 0, farCosine = 0x10000;
    if (track.getNextPointOnAiPath(pos, far, 0x8000 + looks * v) && directionTo(pos, far, toFar))
      turnBetween(heading, toFar, farSine, farCosine);
    sharp = farCosine < 0xe000;
  }

  // Steer while the target lies more than about three degrees off the nose,
  // or behind.
  const int64_t deadZone = 0xe00;
  if (cosine < 0) {
    car.setSteering(sine >= 0 ? 1 : -1);
  } else if (sine > deadZone) {
    car.setSteering(1);
  } else if (sine < -deadZone) {
    car.setSteering(-1);
  } else {
    car.setSteering(0);
  }

  // A sharp turn ahead at speed: the careful pilot is off the thrust and on
  // the brake until the nose points down the road again.
  const bool lift = style == Careful && sharp && car.getSpeed() > 2400;
  car.setBrake(lift);
  car.setThrust(!lift);
}
