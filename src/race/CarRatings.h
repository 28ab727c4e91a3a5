// CarRatings: what the car choice tells a player about a car, worked out from
// its acceleration profile by the car's own straight-line step (thrust along
// the heading, the rolling friction, the ground-speed ceiling) and its
// steering, so that the figures follow the profile and are never typed in.
//
// Speeds are in the race display's km/h: the root of the squared speed times
// 2048. Turning is in degrees a second at full lock.
#pragma once

#include "FixedPointMath.h"
#include "RaceStep.h"

class Car;

struct CarRatings {
  // Race steps.
  static constexpr int PickUpSteps = RaceStepsPerSecond;  // one second from rest
  static constexpr int LongStraightSteps = 640;  // five seconds from rest: a long straight
  // The squared speed at which turning is compared: 600 km/h, about the speed
  // of a fast corner, the same for every car so the figures compare.
  static constexpr scalar CornerSpeed = 5625;
  // The steering wheel's stop: full lock turns by eight times the entry's
  // angle acceleration a step.
  static constexpr int FullLock = 8;

  int topSpeed = 0;  // km/h after a long straight flat out from rest
  int pickUp = 0;    // km/h after one second flat out from rest
  int turning = 0;   // degrees a second at full lock at CornerSpeed

  static CarRatings of(const Car& car);

  // The shown speed of a squared speed: the same figure as the race display.
  static int shownSpeed(scalar speed);

  // A bar's length from 0 to `scale` for a figure on the fixed range lo..hi
  // (the same range for every car, so bars compare between cars): lo or less
  // gives 0, hi or more the whole scale.
  static int bar(int value, int lo, int hi, int scale);

  // The ranges the car choice draws its bars on.
  static constexpr int TopSpeedLow = 500, TopSpeedHigh = 900;
  static constexpr int PickUpLow = 0, PickUpHigh = 600;
  static constexpr int TurningLow = 0, TurningHigh = 120;
};
