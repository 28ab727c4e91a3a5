// Car physics: the counters, turning and the angle's wrap, friction, jumps,
// tile effects, collisions, grip, recovery and the acceleration profile.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <fstream>

#include "Car.h"
#include "Mesh.h"
#include "RaceFixture.h"
#include "Track.h"
#include "TrackBuilder.h"

namespace {

using racetest::RaceFixture;

// A car on open road (tile 1 everywhere), standing at the world origin.
struct CarOnRoad : RaceFixture {
  Car* car;
  explicit CarOnRoad(unsigned char tile = 1) {
    makeMap(tile);
    car = addCar();
    car->load(nullptr);  // an empty model, the default profile
  }
  void steps(int n) {
    for (int i = 0; i < n; i++) car->update(track());
  }
};

// Velocities whose squared speed is exactly 1000 and 4000.
const Vector speed1000(124 * 64, 0, 25 * 64);
const Vector speed4000(248 * 64, 0, 50 * 64);

TEST(CarTest, ConstructedState) {
  RaceFixture f;
  Car* car = f.addCar();
  EXPECT_EQ(car->origin, Vector(0, 0, 0));
  EXPECT_EQ(car->getAngle(), 102943);
  EXPECT_EQ(car->carNumber, -1);
  EXPECT_EQ(car->getEnergy(), 100);
  EXPECT_EQ(car->getBestLapTime(), -1);
  EXPECT_FALSE(car->hasFinished());
  EXPECT_EQ(car->finishingRank, 1);
  EXPECT_EQ(car->getMesh(), nullptr);
  EXPECT_EQ(car->profileLength, 4);
  car->setOrigin(Vector(65536, 0, -8192));
  EXPECT_EQ(car->origin, Vector(16 * 65536, 0, -16 * 8192));
  EXPECT_EQ(car->getOrigin(), Vector(65536, 0, -8192));
}

TEST(CarTest, SteeringWheelCounter) {
  CarOnRoad f;
  f.car->setSteering(1);
  f.steps(40);
  EXPECT_EQ(f.car->steeringWheelPos, 32);
  f.car->setSteering(0);
  f.steps(31);
  EXPECT_EQ(f.car->steeringWheelPos, 1);
  f.steps(1);
  EXPECT_EQ(f.car->steeringWheelPos, 0);
  f.car->setSteering(-1);
  f.steps(40);
  EXPECT_EQ(f.car->steeringWheelPos, -32);
  f.car->setSteering(5);  // not an input the wheel knows
  f.steps(3);
  EXPECT_EQ(f.car->steeringWheelPos, -32);
}

TEST(CarTest, ThrustLiftsTheModel) {
  CarOnRoad f;
  f.car->setThrust(true);
  f.steps(7);
  EXPECT_EQ(f.car->thrustPos, 7);
  f.steps(1);
  EXPECT_EQ(f.car->thrustPos, 8);
  f.steps(5);
  EXPECT_EQ(f.car->thrustPos, 8);
  // The pose's products truncate the translation's low bits; the lift of
  // 512 is a multiple of 64 and comes through whole.
  EXPECT_EQ(f.car->getMesh()->transformation.getTranslation().y, 512);
  f.car->setThrust(false);
  f.steps(8);
  EXPECT_EQ(f.car->thrustPos, 0);
  EXPECT_EQ(f.car->getMesh()->transformation.getTranslation().y, 0);
}

TEST(CarTest, ACarAtRestDoesNotTurn) {
  CarOnRoad f;
  f.car->angle = 1000;
  f.car->velocity = Vector(32, 0, -32);
  f.car->setSteering(1);
  f.steps(1);
  EXPECT_EQ(f.car->getAngle(), 1000);
  // Moving: the wheel (1 now, shifted right by 2) turns nothing until it reaches 4.
  f.car->velocity = Vector(3000, 0, 0);
  f.steps(2);
  EXPECT_EQ(f.car->getAngle(), 1000);
  f.steps(1);  // wheel 4: one unit times the profile's 96
  EXPECT_EQ(f.car->getAngle(), 1000 + 96);
}

TEST(CarTest, AngleWrapsIntoOneTurn) {
  const struct {
    scalar before, after;
  } cases[] = {{-1, 411773}, {0, 0}, {411774, 411774}, {411775, 1}, {-411774, 0}, {-411775, 411773},
               {3 * 411774 + 5, 5}, {INT_MIN, 329536}, {INT_MAX, 82237}};
  for (const auto& c : cases) {
    CarOnRoad f;
    f.car->angle = c.before;
    f.steps(1);
    SCOPED_TRACE(c.before);
    EXPECT_EQ(f.car->getAngle(), c.after);
  }
}

TEST(CarTest, FrictionBringsOnlyZeroToRest) {
  const struct {
    scalar before;
    bool brake, airborne;
    scalar after;
  } cases[] = {
      {0, false, false, 0},    {9, false, false, 1},     {8, false, false, 16},   {1, false, false, 9},
      {-5, false, false, 3},   {-20, false, false, -12}, {65, true, false, 1},    {64, true, false, 128},
      {-100, true, false, -36}, {65, true, true, 57},    {5, false, true, 13},    {-8, false, true, 0},
  };
  for (const auto& c : cases) {
    CarOnRoad f;
    f.car->setBrake(c.brake);
    f.car->velocity = Vector(c.before, 0, 0);
    if (c.airborne) f.car->origin.y = 1 << 20;
    f.steps(1);
    SCOPED_TRACE(testing::Message() << c.before << (c.brake ? " braking" : "") << (c.airborne ? " in the air" : ""));
    EXPECT_EQ(f.car->velocity.x, c.after);
    EXPECT_EQ(f.car->velocity.z, 0);
  }
  // Once in 1 .. 8 a component alternates for ever.
  CarOnRoad f;
  f.car->velocity = Vector(3, 0, 0);
  for (int i = 0; i < 6; i++) {
    f.steps(1);
    EXPECT_EQ(f.car->velocity.x, i % 2 == 0 ? 11 : 3);
  }
}

TEST(CarTest, BounceTilesThrowTheCarUpToACap) {
  const struct {
    Vector velocity;
    scalar push;
  } cases[] = {{speed1000, 8000}, {speed4000, 16384}};
  for (const auto& c : cases) {
    CarOnRoad f(24);
    f.car->velocity = c.velocity;
    f.steps(1);
    EXPECT_EQ(f.car->getSpeed(), c.velocity.lengthSquared());
    EXPECT_EQ(f.car->acceleration.y, c.push);
    EXPECT_EQ(f.car->velocity.y, c.push);
    EXPECT_EQ(f.car->origin.y, c.push);
    // Then it falls by 256 per step per step and lands when it would go below 0.
    scalar v = c.push, y = c.push;
    int steps = 1;
    while (y + v - 256 >= 0) {
      f.steps(1);
      v -= 256;
      y += v;
      steps++;
      ASSERT_EQ(f.car->velocity.y, v);
      ASSERT_EQ(f.car->origin.y, y);
      ASSERT_EQ(f.car->acceleration.y, -256);
    }
    f.steps(1);
    EXPECT_EQ(f.car->origin.y, 0);
    EXPECT_EQ(f.car->velocity.y, 0);
    EXPECT_GT(steps, 10);
  }
}

// Each tile class against plain road, for the player's car and a computer car
// at speed 1000 with half its energy.
TEST(CarTest, TileEffects) {
  const struct {
    int tile;
    bool player;
    scalar energy;  // after one step, from 0x320000
    Vector extra;   // acceleration beyond that on plain road
    bool damage;
  } cases[] = {
      {1, true, 0x320000, {0, 0, 0}, false},
      {200, true, 0x320000, {0, 0, 0}, false},
      {18, true, 0x328000, {0, 0, 0}, false},
      {16, true, 0x328000, {0, 0, 0}, false},  // recharges, no turbo
      {17, false, 0x328000, {0, 0, 0}, false},
      {24, true, 0x320000, {0, 8000, 0}, false},
      {32, true, 0x320000 - Car::borderDamage, {-23, 0, -4}, true},
      {63, false, 0x320000, {-23, 0, -4}, false},  // computer cars take no damage
      {8, true, 0x320000, {496, 0, 100}, false},
      {15, false, 0x320000, {496, 0, 100}, false},
      {4, true, 0x320000, {-54, 0, -10}, false},
  };
  Vector plain;
  {
    CarOnRoad f(1);
    f.car->velocity = speed1000;
    f.steps(1);
    plain = f.car->acceleration;
  }
  for (const auto& c : cases) {
    CarOnRoad f(static_cast<unsigned char>(c.tile));
    f.car->carNumber = c.player ? 0 : 1;
    f.car->aiEnabled = !c.player;
    f.car->energy = 0x320000;
    f.car->velocity = speed1000;
    f.steps(1);
    SCOPED_TRACE(testing::Message() << "tile " << c.tile << (c.player ? " player" : " computer"));
    EXPECT_EQ(f.car->getEnergy(), c.energy);
    EXPECT_EQ(f.car->acceleration - plain, c.extra);
    EXPECT_EQ(f.car->isTakingDamage(), c.damage);
  }
  // Recharging stops at 100.0; damage stops at 0.
  CarOnRoad full(18);
  full.car->energy = 0x640000 - 1;
  full.steps(1);
  EXPECT_EQ(full.car->getEnergy(), 0x640000);
  CarOnRoad low(32);
  low.car->carNumber = 0;
  low.car->energy = Car::borderDamage - 1;
  low.steps(1);
  EXPECT_EQ(low.car->getEnergy(), 0);
}

TEST(CarTest, OffTheTrackEnergyRunsOut) {
  // A computer car keeps going; the player's car freezes on its next step.
  CarOnRoad computer(0);
  computer.car->carNumber = 1;
  computer.car->velocity = Vector(4000, 0, 0);
  computer.steps(1);
  EXPECT_EQ(computer.car->getEnergy(), 0);
  EXPECT_TRUE(computer.car->isTakingDamage());
  computer.car->setSteering(1);
  computer.steps(2);
  EXPECT_EQ(computer.car->steeringWheelPos, 2);

  CarOnRoad player(0);
  player.car->carNumber = 0;
  player.car->velocity = Vector(4000, 0, 0);
  player.steps(1);
  EXPECT_EQ(player.car->getEnergy(), 0);
  player.car->origin.y = 5000;
  player.car->setSteering(1);
  const Vector at = player.car->origin, moving = player.car->velocity;
  player.steps(3);
  EXPECT_EQ(player.car->origin, Vector(at.x, 0, at.z));
  EXPECT_EQ(player.car->velocity, moving);
  EXPECT_EQ(player.car->steeringWheelPos, 0);
}

TEST(CarTest, RecoveryPullsTheCarBackTowardsTheRoad) {
  CarOnRoad f(0);
  // Road in the columns from cell 2 on (x from 0.25 units); the car stands
  // off it at the origin, moving away.
  for (int y = 0; y < 256; y++) {
    for (int x = 2; x < 64; x++) f.tiles()[y * 256 + x] = 1;
  }
  f.car->carNumber = 1;
  f.car->velocity = Vector(-100, 0, 0);
  f.steps(1);
  // The normal leans towards -z (the block's asymmetry). At rest the velocity
  // becomes the normal times -512, away from the road; the backtrack walks the
  // car back along it; the outward velocity is reflected, and as that push
  // is below 32 in squared length the normal times 8192 is added.
  EXPECT_EQ(f.car->velocity, Vector(8651, 0, -1727));
  for (int i = 0; i < 200 && f.track()->getCell(f.car->getOrigin()) == 0; i++) f.steps(1);
  EXPECT_NE(f.track()->getCell(f.car->getOrigin()), 0);
}

// The player's car just over the grass is set back on the road in the same
// step, whichever way it was going, and keeps its energy; one further out
// than a cell stays there and is wrecked, and no step moves it more than a
// cell.
TEST(CarTest, ThePlayersCarJustOverTheGrassGetsBackToTheRoad) {
  const struct {
    const char* what;
    scalar out;       // how far past the road's edge, in car units
    Vector velocity;  // as it arrived there
    bool back;        // on the road after the step, energy untouched
  } cases[] = {
      {"running out across the edge", 0x800, Vector(-0x1800, 0, 0), true},
      {"sliding along the edge", 0x800, Vector(0, 0, 0x3000), true},
      {"all but stopped", 0x800, Vector(0, 0, 0), true},
      {"set down beyond a cell", 0x30000, Vector(-0x1800, 0, 0), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CarOnRoad f(0);
    for (int y = 0; y < 256; y++)
      for (int x = 0; x < 128; x++) f.tiles()[y * 256 + x] = 1;
    const auto onRoad = [&](const Vector& at) { return f.track()->getCell(at * 0x1000) != 0; };
    // The road's edge along x, found as the car's position sees it.
    scalar edge = -0x100000;
    ASSERT_FALSE(onRoad(Vector(edge, 0, 0)));
    while (!onRoad(Vector(edge, 0, 0))) edge += 0x100;
    ASSERT_LT(edge, 0x100000);
    f.car->carNumber = 0;
    const scalar full = f.car->getEnergy();
    f.car->origin = Vector(edge - c.out, 0, 0);
    f.car->velocity = c.velocity;
    const Vector before = f.car->origin;
    f.steps(1);
    EXPECT_EQ(onRoad(f.car->origin), c.back);
    EXPECT_EQ(f.car->getEnergy(), c.back ? full : 0);
    const int64_t dx = f.car->origin.x - before.x, dz = f.car->origin.z - before.z;
    EXPECT_LE(dx * dx + dz * dz, int64_t(Car::maxGroundStep) * Car::maxGroundStep);
  }
}

TEST(CarTest, CarsExactlyTwoApartDoNotCollide) {
  RaceFixture f;
  f.makeMap(1);
  Car* a = f.addCar();
  Car* b = f.addCar();
  a->origin = Vector(0, 0, 0);
  b->origin = Vector(0x20000, 0, 0);
  a->velocity = Vector(1000, 0, 0);
  b->velocity = Vector(-1000, 0, 0);
  a->checkCollision(b);
  EXPECT_EQ(a->origin, Vector(0, 0, 0));
  EXPECT_EQ(a->velocity, Vector(1000, 0, 0));
  EXPECT_EQ(b->velocity, Vector(-1000, 0, 0));
  b->origin = Vector(0x10000, 0, 0x20001);  // beyond the extent along z
  a->checkCollision(b);
  EXPECT_EQ(a->velocity, Vector(1000, 0, 0));
}

TEST(CarTest, CollidingCarsSwapVelocitiesWithAPush) {
  RaceFixture f;
  Car* a = f.addCar();
  Car* b = f.addCar();
  a->origin = Vector(0, 0, 0);
  b->origin = Vector(0x10000, 0, 0);
  a->velocity = Vector(1000, 0, 0);
  b->velocity = Vector(-1000, 0, 0);
  a->checkCollision(b);
  EXPECT_EQ(a->origin, Vector(-1920, 0, 0));  // two velocities back
  EXPECT_EQ(b->origin, Vector(0x10000, 0, 0));
  EXPECT_EQ(a->velocity, Vector(-1000, 0, 0));
  EXPECT_EQ(b->velocity, Vector(1000, 0, 0));

  a->origin = Vector(0, 0, 0);
  b->origin = Vector(0x8000, 0, 0x8000);
  // Diagonal: n = (46336, 0, 46336). The push along n is the normal relative
  // speed >> 8, and its own product drops what is below 64.
  a->velocity = Vector(20000, 0, 0);
  b->velocity = Vector(0, 0, 0);
  a->checkCollision(b);
  EXPECT_EQ(a->velocity, Vector(0, 0, 0));
  EXPECT_EQ(b->velocity, Vector(20000, 0, 0));
  a->origin = Vector(0, 0, 0);
  a->velocity = Vector(200000, 0, 0);
  b->velocity = Vector(0, 0, 0);
  a->checkCollision(b);
  EXPECT_EQ(a->velocity, Vector(-362, 0, -362));
  EXPECT_EQ(b->velocity, Vector(200362, 0, 362));
}

// The car earlier in the pool handles the pair, wherever the two cars lie in
// memory, so a race replays the same on every run.
TEST(CarTest, CollisionsGoInPoolOrder) {
  for (bool reversed : {false, true}) {
    RaceFixture f;
    f.makeMap(1);
    Car* first = new Car(&f.env);
    Car* second = new Car(&f.env);
    Car* earlier = reversed ? second : first;
    Car* later = reversed ? first : second;
    f.env.getCars().add(earlier);
    f.env.getCars().add(later);
    earlier->origin = Vector(0, 0, 0);
    later->origin = Vector(0x10000, 0, 0);
    earlier->velocity = Vector(1000, 0, 0);
    later->velocity = Vector(-1000, 0, 0);
    later->updateCollisions();
    EXPECT_EQ(later->velocity, Vector(-1000, 0, 0));  // not the later car's pair
    earlier->updateCollisions();
    EXPECT_EQ(earlier->velocity, Vector(-1000, 0, 0));
    EXPECT_EQ(later->velocity, Vector(1000, 0, 0));
    EXPECT_EQ(earlier->origin, Vector(-1920, 0, 0));
  }
}

// Grip takes the fraction 128 / speed of the sideways velocity. From a speed
// of 32768 on the divisor is taken at full width: the grip always works
// against the drift and never takes more than all of it.
TEST(CarTest, GripAtAnySpeed) {
  const struct {
    scalar lateral;  // velocity along -z with the car heading +x
    scalar acceleration;
  } cases[] = {
      {-20000, 384},  // speed 6123, lat 20032: k = 416, through the product 384
      {-11600, 704},  // speed 2070
      {-46272, 128},  // speed 32670
      {-46341, 128},  // speed 32851: a 16-bit divisor would be negative here
      {-60000, 128},  // speed 54873
      {-2000000, 0},  // speed 61035156: next to nothing to take, and no division by zero
  };
  for (const auto& c : cases) {
    CarOnRoad f;
    f.car->angle = 0;
    f.car->velocity = Vector(0, 0, c.lateral);
    f.steps(1);
    SCOPED_TRACE(c.lateral);
    EXPECT_EQ(f.car->acceleration.z, c.acceleration);
    EXPECT_EQ(f.car->acceleration.x, 0);
  }
}

// No car moves more than one cell a step over the ground, however a track
// (or a file made by hand) pushes it; below that the step is untouched.
TEST(CarTest, GroundSpeedCeiling) {
  // Velocities along the heading (grip then leaves them alone), except the
  // last, wrapped beyond any sense, which must still end under the limit.
  struct Case {
    const char* name;
    unsigned char tile;
    scalar angle;
    Vector velocity;
    bool limited, aligned;
  };
  const Case cases[] = {
      {"road, well under", 1, PI_OVER_2, Vector(0, 0, 0x8000), false, true},
      {"road, just under", 1, PI_OVER_2, Vector(0, 0, 0x1ff00), false, true},
      {"road, over", 1, PI_OVER_2, Vector(0, 0, 0x30000), true, true},
      {"turbo, diagonal and far over", 8, PI_OVER_2 / 2, Vector(0x300000, 0, 0x300000), true, true},
      {"turbo, backwards and far over", 8, PI_OVER_2, Vector(0, 0, -0x1000000), true, true},
      {"turbo, at the top of the range", 8, 0, Vector(0x7fffff00, 0, -0x7fffff00), true, false},
  };
  const int64_t limit = int64_t(Car::maxGroundStep) * Car::maxGroundStep;
  for (const Case& c : cases) {
    CarOnRoad f(c.tile);
    f.car->angle = c.angle;
    f.car->velocity = c.velocity;
    const Vector before = f.car->origin;
    f.car->update(f.track());
    // The step itself is the limited velocity (friction comes after it).
    const Vector moved = f.car->origin - before;
    const int64_t step = int64_t(moved.x) * moved.x + int64_t(moved.z) * moved.z;
    EXPECT_LE(step, limit) << c.name;
    if (!c.aligned) continue;
    if (c.limited) {
      EXPECT_GT(step, int64_t(Car::maxGroundStep - 512) * (Car::maxGroundStep - 512)) << c.name;
      EXPECT_EQ(moved.x < 0, c.velocity.x < 0) << c.name;
      EXPECT_EQ(moved.z < 0, c.velocity.z < 0) << c.name;
    } else {
      EXPECT_NEAR(moved.x, c.velocity.x, 16) << c.name;
      EXPECT_NEAR(moved.z, c.velocity.z, 16) << c.name;
    }
  }
}

TEST(CarTest, DefaultProfileLookup) {
  RaceFixture f;
  Car* car = f.addCar();
  const struct {
    int speed;
    scalar acc, angleAcc;
  } cases[] = {{INT_MIN, 96, 96}, {0, 96, 96},     {2400, 96, 96},     {2401, 64, 72},   {6000, 64, 72},
               {6001, 16, 64},    {8000, 16, 64},  {8001, 12, 64},     {INT_MAX, 12, 64}};
  for (const auto& c : cases) {
    EXPECT_EQ(car->getAcceleration(c.speed), c.acc) << c.speed;
    EXPECT_EQ(car->getAngleAcceleration(c.speed), c.angleAcc) << c.speed;
  }
}

struct ProfileCase {
  const char* what;
  std::string text;
  int length;
  Car::AccelerationSegment first, second;
  scalar accAt100000;
};

TEST(CarTest, ProfileFiles) {
  std::string eightPlus;
  for (int k = 1; k <= 10; k++) eightPlus += std::to_string(k * 1000) + " " + std::to_string(k) + " " + std::to_string(k + 50) + "\n";
  std::string six;
  for (int k = 1; k <= 6; k++) six += std::to_string(k * 100) + " " + std::to_string(k) + " 1\n";
  const ProfileCase cases[] = {
      {"two lines", "3000 50 40\n7000 30 20\n", 4, {50, 40, 3000}, {30, 20, 7000}, 12},
      {"letters", "abc\n", 4, {96, 96, 2400}, {64, 72, 6000}, 12},
      {"two integers", "100 2\n200 3 4\n", 4, {96, 96, 2400}, {64, 72, 6000}, 12},
      {"bad second line", "1 2 3\nx\n4 5 6\n", 4, {2, 3, 1}, {64, 72, 6000}, 12},
      {"ten lines", eightPlus, 8, {1, 51, 1000}, {2, 52, 2000}, 8},
      {"six lines", six, 6, {1, 1, 100}, {2, 1, 200}, 6},  // the last entry read applies past every threshold
      {"out of range", "99999999999 1 2\n", 4, {96, 96, 2400}, {64, 72, 6000}, 12},
      {"overlong line", "1 2 3" + std::string(300, ' ') + "9 9 9\n7 8 9\n", 4, {2, 3, 1}, {8, 9, 7}, 12},
      {"blank lines", "\n\n  \n5 6 7\n", 4, {6, 7, 5}, {64, 72, 6000}, 12},
      {"empty", "", 4, {96, 96, 2400}, {64, 72, 6000}, 12},
      {"no newline at the end", "10 20 30", 4, {20, 30, 10}, {64, 72, 6000}, 12},
  };
  for (const ProfileCase& c : cases) {
    SCOPED_TRACE(c.what);
    RaceFixture f;
    const std::string directory = f.dataDirectory + "/cars/test";
    ASSERT_TRUE(TrackBuilder::makeDirectories(directory));
    std::ofstream(directory + "/acceleration.dat") << c.text;
    Car* car = f.addCar();
    car->accProfile[0].acc = 1234;  // load starts from the defaults
    ASSERT_TRUE(car->load("test"));
    EXPECT_EQ(car->profileLength, c.length);
    EXPECT_EQ(car->accProfile[0].threshold, c.first.threshold);
    EXPECT_EQ(car->accProfile[0].acc, c.first.acc);
    EXPECT_EQ(car->accProfile[0].angleAcc, c.first.angleAcc);
    EXPECT_EQ(car->accProfile[1].threshold, c.second.threshold);
    EXPECT_EQ(car->accProfile[1].acc, c.second.acc);
    EXPECT_EQ(car->accProfile[1].angleAcc, c.second.angleAcc);
    EXPECT_EQ(car->getAcceleration(100000), c.accAt100000);
  }
}

TEST(CarTest, AboutFiles) {
  const struct {
    const char* what;
    std::string text;
    const char* about;
  } cases[] = {
      {"one line", "Quick off the line\n", "Quick off the line"},
      {"only the first line", "First\r\nSecond\n", "First"},
      {"no line end", "Alone", "Alone"},
      {"cut at 80", std::string(100, 'y'), "yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy"},
      {"unprintable shown as ?", std::string("a\tb\xc3\xa9", 5), "a?b??"},
      {"empty", "", ""},
      {"too large to read", std::string(5000, 'z'), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RaceFixture f;
    const std::string directory = f.dataDirectory + "/cars/test";
    ASSERT_TRUE(TrackBuilder::makeDirectories(directory));
    std::ofstream(directory + "/about.txt", std::ios::binary) << c.text;
    Car* car = f.addCar();
    std::snprintf(car->about, sizeof car->about, "stale");  // load starts from nothing
    ASSERT_TRUE(car->load("test"));
    EXPECT_STREQ(car->about, c.about);
  }
}

TEST(CarTest, MissingCarFilesLeaveDefaults) {
  RaceFixture f;
  Car* car = f.addCar();
  EXPECT_TRUE(car->load("nowhere"));
  ASSERT_NE(car->getMesh(), nullptr);
  EXPECT_EQ(car->getMesh()->vertexCount, 0);
  EXPECT_EQ(car->engineSound, nullptr);
  EXPECT_EQ(car->texture, nullptr);
  EXPECT_EQ(car->getAcceleration(0), 96);
  EXPECT_STREQ(car->about, "");
  car->show();
  EXPECT_EQ(f.env.getMeshPool().meshes.getCount(), 1);
  car->hide();
  EXPECT_EQ(f.env.getMeshPool().meshes.getCount(), 0);
  car->show();
  car->unload();  // hides the model first
  EXPECT_EQ(f.env.getMeshPool().meshes.getCount(), 0);
  EXPECT_EQ(car->getMesh(), nullptr);
}

}  // namespace
