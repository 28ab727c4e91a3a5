// The car choice's figures: worked out from the profile through the car's own
// step, so they must agree with a real car driven the same way.
#include <gtest/gtest.h>

#include "Car.h"
#include "CarRatings.h"
#include "RaceFixture.h"

namespace {

using racetest::RaceFixture;

struct Profile {
  const char* name;
  Car::AccelerationSegment entries[4];
  int length;
};

// Profiles of the kinds the cars use, and the edges: a single entry, no pull
// at all, a pull only past the friction, and one strong enough to reach the
// ground-speed ceiling within the long straight.
const Profile profiles[] = {
    {"quick starter", {{150, 96, 2400}, {96, 76, 6000}, {12, 64, 7200}, {9, 64, 2147483647}}, 4},
    {"top speed", {{70, 80, 2400}, {52, 60, 6000}, {28, 54, 9000}, {18, 50, 2147483647}}, 4},
    {"one entry", {{40, 70, 2147483647}}, 1},
    {"no pull", {{0, 10, 2147483647}}, 1},
    {"friction only", {{8, 10, 2147483647}}, 1},
    {"ceiling", {{2000, 10, 2147483647}}, 1},
};

void give(Car* car, const Profile& p) {
  car->resetProfile();
  for (int i = 0; i < p.length; i++) car->accProfile[i] = p.entries[i];
  car->profileLength = p.length;
}

// A real car on open road, heading along +x, thrust held from rest. The map
// has an edge that would stop it: each step sets it back to the start, which
// a map of one tile cannot tell from driving on.
int realSpeedAfter(const Profile& p, int steps) {
  RaceFixture f;
  f.makeMap(1);
  Car* car = f.addCar();
  car->load(nullptr);
  give(car, p);
  car->angle = 0;
  car->setThrust(true);
  for (int i = 0; i < steps; i++) {
    car->update(f.track());
    car->origin.x = 0;
  }
  return CarRatings::shownSpeed(car->velocity.lengthSquared());
}

TEST(CarRatings, SpeedsAgreeWithARealCarOnTheRoad) {
  for (const Profile& p : profiles) {
    SCOPED_TRACE(p.name);
    RaceFixture f;
    Car* car = f.addCar();
    car->load(nullptr);
    give(car, p);
    const CarRatings r = CarRatings::of(*car);
    EXPECT_EQ(r.pickUp, realSpeedAfter(p, CarRatings::PickUpSteps));
    EXPECT_EQ(r.topSpeed, realSpeedAfter(p, CarRatings::LongStraightSteps));
    EXPECT_LE(r.pickUp, r.topSpeed);
  }
}

TEST(CarRatings, TurningIsTheCornerEntryAtFullLock) {
  // 8 * angle acceleration a step, 128 steps a second, 411774 to the turn.
  const struct {
    Car::AccelerationSegment entries[2];
    int length;
    int degrees;
  } cases[] = {
      {{{10, 100, 5624}, {10, 60, 2147483647}}, 2, 53},   // just below the corner speed: the next entry
      {{{10, 100, 5625}, {10, 60, 2147483647}}, 2, 89},   // the corner speed itself: this entry
      {{{10, 0, 2147483647}}, 1, 0},
      {{{10, 4096, 2147483647}}, 1, 3666},
  };
  for (const auto& c : cases) {
    RaceFixture f;
    Car* car = f.addCar();
    car->load(nullptr);
    car->resetProfile();
    for (int i = 0; i < c.length; i++) car->accProfile[i] = c.entries[i];
    car->profileLength = c.length;
    EXPECT_EQ(CarRatings::of(*car).turning, c.degrees) << c.entries[0].threshold;
  }
}

TEST(CarRatings, ShownSpeedMatchesTheRaceDisplay) {
  const struct {
    scalar speed;
    int shown;
  } cases[] = {{0, 0}, {-5, 0}, {0x10000, 2048}, {0x40000, 4096}, {0x400, 256}, {5625, 600},
               // Eight Newton steps fall short of the root of the largest speeds.
               {2147483647, 373327}};
  for (const auto& c : cases) EXPECT_EQ(CarRatings::shownSpeed(c.speed), c.shown) << c.speed;
}

TEST(CarRatings, BarsOnAFixedRange) {
  const struct {
    int value, lo, hi, scale, length;
  } cases[] = {
      {500, 500, 900, 60, 0},  {499, 500, 900, 60, 0},  {900, 500, 900, 60, 60}, {2000, 500, 900, 60, 60},
      {700, 500, 900, 60, 30}, {899, 500, 900, 60, 59}, {5, 10, 10, 60, 0},       {-50, 0, 100, 60, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CarRatings::bar(c.value, c.lo, c.hi, c.scale), c.length) << c.value << " on " << c.lo << ".." << c.hi;
}

}  // namespace
