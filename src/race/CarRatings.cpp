#include "CarRatings.h"

#include "Car.h"

namespace {

// The friction a step takes from a car not braking, and how it takes it: the
// same rule as the car's step.
constexpr scalar rollingFriction = 8;

scalar rub(scalar c) {
  if (c == 0) return c;
  return c > rollingFriction ? WrapSub(c, rollingFriction) : WrapAdd(c, rollingFriction);
}

// Full thrust from rest along the heading 0 on plain road for `steps` steps:
// the squared speed at the end. Along that heading the thrust is the entry's
// acceleration itself and there is no sideways drift for the grip to take.
scalar runStraight(const Car& car, int steps) {
  scalar v = 0;
  for (int i = 0; i < steps; i++) {
    const scalar speed = FPMul(v, v);
    v = WrapAdd(v, car.getAcceleration(speed));
    if (v > Car::maxGroundStep) v = Car::maxGroundStep;
    v = rub(v);
  }
  return FPMul(v, v);
}

}  // namespace

int CarRatings::shownSpeed(scalar speed) {
  // The car keeps its squared speed; eight Newton steps give the root.
  int64_t s = speed;
  int64_t r = (s + 0x10000) / 2;
  for (int i = 0; i < 8; i++) {
    int64_t d = r / 64;
    if (d == 0) {
      break;
    }
    int64_t q = (s * 64) / d;
    r = static_cast<int32_t>(static_cast<uint32_t>(r + 16 * q)) / 2;
  }
  if (r <= 128) {
    return 0;
  }
  return static_cast<int>(r >> 5);
}

int CarRatings::bar(int value, int lo, int hi, int scale) {
  if (hi <= lo || value <= lo) return 0;
  if (value >= hi) return scale;
  return static_cast<int>(int64_t(value - lo) * scale / (hi - lo));
}

CarRatings CarRatings::of(const Car& car) {
  CarRatings r;
  r.topSpeed = shownSpeed(runStraight(car, LongStraightSteps));
  r.pickUp = shownSpeed(runStraight(car, PickUpSteps));
  // Turn a step times steps a second, as a share of the whole turn in degrees.
  const int64_t perSecond = int64_t(FullLock) * car.getAngleAcceleration(CornerSpeed) * RaceStepsPerSecond;
  r.turning = static_cast<int>(perSecond * 360 / TWO_PI);
  return r;
}
