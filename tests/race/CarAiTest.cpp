// The computer driver: probes ahead, avoids off-track, dirt and border ground,
// and steers towards a point ahead on the AI path.
#include <gtest/gtest.h>

#include "Car.h"
#include "RaceFixture.h"
#include "Track.h"

namespace {

using racetest::RaceFixture;

constexpr scalar U = 65536;

// Open road; the AI path runs along x at z = pathZ; a computer car at the
// origin heads +x.
struct Driver : RaceFixture {
  Car* car;
  explicit Driver(scalar pathZ = U) {
    makeMap(1);
    Track* t = track();
    t->setAiPath({Vector(-8 * U, 0, pathZ), Vector(8 * U, 0, pathZ)});
    car = addCar();
    car->carNumber = 1;
    car->setAiState(true);
    car->angle = 0;
  }
  // Sets the inputs the driver may change, runs it, and reports them.
  struct Inputs {
    bool thrust, brake;
    int steering;
    bool operator==(const Inputs& o) const { return thrust == o.thrust && brake == o.brake && steering == o.steering; }
  };
  Inputs drive(Inputs before) {
    car->setThrust(before.thrust);
    car->setBrake(before.brake);
    car->setSteering(before.steering);
    car->speed = car->velocity.lengthSquared();
    car->updateAi();
    return Inputs{car->thrust, car->brake, car->getSteering()};
  }
};

std::ostream& operator<<(std::ostream& o, const Driver::Inputs& i) {
  return o << "thrust " << i.thrust << " brake " << i.brake << " steering " << i.steering;
}

TEST(CarAiTest, ProbeDecisions) {
  // At speed 4096 (velocity 16384 along x) the probes lie 4, 10, 14 and 16
  // cells ahead; at speed 380 they lie 1, 2, 4 and 8 cells along the heading.
  // The path runs along x at pathZ: +z is the way a growing angle turns
  // (steering 1).
  const struct {
    const char* what;
    scalar vx;
    int badCell;             // cell ahead along x given the tile, -1 none
    unsigned char tile;
    unsigned char under;     // the tile under the car
    scalar pathZ;
    Driver::Inputs before, after;
  } cases[] = {
      {"clear road", 16384, -1, 0, 1, U, {false, true, 1}, {true, false, 0}},
      {"border at the farthest probe only", 16384, 16, 32, 1, U, {false, true, 1}, {true, false, 0}},
      {"border at the nearest probe", 16384, 4, 32, 1, U, {true, false, 0}, {false, true, 1}},
      {"target on the other side", 16384, 4, 32, 1, -U, {true, false, 0}, {false, true, -1}},
      {"off track at the second probe", 16384, 10, 0, 1, U, {true, false, 0}, {false, true, 1}},
      {"dirt at the third probe: no brake", 16384, 14, 4, 1, U, {true, true, 0}, {false, false, 1}},
      {"on dirt, dirt ahead: thrust and no brake", 16384, 4, 4, 4, U, {true, false, 0}, {true, false, 1}},
      {"slow, border ahead", 5000, 1, 32, 1, U, {true, false, 0}, {false, true, 1}},
      // Below a squared speed of 128: pull away; with ground to avoid within
      // four cells ahead, head for the path whatever the wheel was.
      {"at rest, border ahead: turns to the path", 0, 1, 32, 1, U, {false, true, -1}, {true, false, 1}},
      {"at rest, path on the other side", 0, 1, 32, 1, -U, {false, true, 1}, {true, false, -1}},
      {"braked slow, border four cells ahead: turns", 100, 4, 32, 1, U, {false, true, 0}, {true, false, 1}},
      {"slow, heading along the path: wheel straight", 100, 1, 32, 1, 0, {false, true, -1}, {true, false, 0}},
      {"slow, border eight cells ahead: wheel left alone", 100, 8, 32, 1, U, {false, true, -1}, {true, false, -1}},
      {"at rest with the road clear: wheel left alone", 100, -1, 0, 1, U, {false, true, 1}, {true, false, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Driver f(c.pathZ);
    f.car->velocity = Vector(c.vx, 0, 0);
    f.setTileAt(Vector(0, 0, 0), c.under);
    if (c.badCell >= 0) f.setTileAt(Vector(c.badCell * 8192, 0, 0), c.tile);
    EXPECT_EQ(f.drive(c.before), c.after);
  }
}

// A side lane beside the road, the grass and a kerb between them: the path
// runs along the road (z = 24 cells) while the car drives the lane (z = 0,
// heading +x). Three cells ahead the lane turns away from the road (-z): a
// wall of border faces the car, the lane goes on to its right.
struct Lane : Driver {
  Lane() : Driver(3 * U) {
    makeMap(0);
    fill(-40, 40, 20, 28, 1);    // the road, around the path
    fill(-40, 2, -3, 3, 18);     // the lane (recharge ground)
    fill(0, 12, -12, -2, 18);    // the lane turning away
    fill(3, 12, -1, 3, 32);      // the wall ahead
    fill(-40, 12, 4, 4, 32);     // the kerb between lane and grass
  }
  void fill(int x0, int x1, int z0, int z1, unsigned char tile) {
    for (int x = x0; x <= x1; x++)
      for (int z = z0; z <= z1; z++) setTileAt(Vector(x * 8192, 0, z * 8192), tile);
  }
};

TEST(CarAiTest, InASideLaneTheCarFollowsTheLane) {
  const struct {
    const char* what;
    scalar vx;
    bool wall;       // the wall across the lane ahead
    bool holdsLine;  // a driver that keeps a line across the road
    Lane::Inputs before, after;
  } cases[] = {
      // The path lies across the grass: steer along the lane, away from it.
      {"wall ahead at speed: turns with the lane", 16384, true, false, {true, false, 0}, {false, true, -1}},
      {"braked slow, wall ahead: turns with the lane", 100, true, false, {false, true, 0}, {true, false, -1}},
      {"line held, wall ahead: turns with the lane", 16384, true, true, {true, false, 0}, {false, true, -1}},
      // Nothing ahead: the line across the grass does not pull the wheel.
      {"line held, lane clear: wheel straight", 16384, false, true, {true, false, 0}, {true, false, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Lane f;
    if (!c.wall) f.fill(3, 40, -3, 3, 18);
    Car::Driver d;
    d.holdsLine = c.holdsLine;
    f.car->setDriver(d);
    f.car->velocity = Vector(c.vx, 0, 0);
    EXPECT_EQ(f.drive(c.before), c.after);
  }
  // With the road beside the lane instead of the grass, the path is in reach
  // and the car heads for it as before.
  Lane open;
  open.fill(-40, 40, 4, 19, 1);
  open.car->velocity = Vector(16384, 0, 0);
  EXPECT_EQ(open.drive({true, false, 0}), (Lane::Inputs{false, true, 1}));
}

TEST(CarAiTest, WithoutAPathNothingChanges) {
  Driver f;
  f.track()->unload();
  f.makeMap(0);  // off the track everywhere
  f.car->velocity = Vector(16384, 0, 0);
  EXPECT_EQ(f.drive({false, true, -1}), (Driver::Inputs{false, true, -1}));
  f.car->velocity = Vector(0, 0, 0);
  EXPECT_EQ(f.drive({false, true, 1}), (Driver::Inputs{false, true, 1}));
}

TEST(CarAiTest, SwitchingTheDriver) {
  RaceFixture f;
  Car* car = f.addCar();
  car->setThrust(true);
  car->setBrake(true);
  car->setSteering(-1);
  car->setAiState(true);
  EXPECT_TRUE(car->aiEnabled);
  EXPECT_TRUE(car->thrust);
  EXPECT_TRUE(car->brake);
  EXPECT_EQ(car->getSteering(), -1);
  car->setAiState(false);
  EXPECT_FALSE(car->aiEnabled);
  EXPECT_FALSE(car->thrust);
  EXPECT_FALSE(car->brake);
  EXPECT_EQ(car->getSteering(), 0);
}

// The driver runs at the end of the car's step; its inputs act in the next.
TEST(CarAiTest, TheStepRunsTheDriver) {
  Driver f;
  f.car->setThrust(false);
  f.car->update(f.track());
  EXPECT_TRUE(f.car->thrust);
  EXPECT_EQ(f.car->velocity, Vector(0, 0, 0));
  f.car->update(f.track());
  EXPECT_GT(f.car->velocity.x, 0);
}

}  // namespace

namespace {

// Drivers come from the seed alone: the same seed, the same driver on every
// machine; each difficulty keeps its drivers within its own bounds, and a
// field of eight drawn from one seed does not hold eight copies.
TEST(CarAiDriverTest, DriversByDifficulty) {
  struct Case {
    int difficulty;
    scalar lowestTop, highestTop;  // 0, 0: no top speed
    int fastestReaction, slowestReaction;
  };
  const Case cases[] = {
      {Car::Easy, 4400, 5299, 3, 4},
      {Car::Normal, 5300, 6599, 2, 2},
      {Car::Hard, 0, 0, 1, 1},
  };
  for (const Case& c : cases) {
    int lines[5] = {};
    for (uint32_t seed = 0; seed < 400; seed += 7) {
      const Car::Driver d = Car::makeDriver(seed, c.difficulty);
      const Car::Driver again = Car::makeDriver(seed, c.difficulty);
      EXPECT_EQ(d.line, again.line);
      EXPECT_EQ(d.topSpeed, again.topSpeed);
      EXPECT_TRUE(d.holdsLine);
      EXPECT_GE(d.topSpeed, c.lowestTop) << c.difficulty;
      EXPECT_LE(d.topSpeed, c.highestTop) << c.difficulty;
      EXPECT_GE(d.reaction, c.fastestReaction) << c.difficulty;
      EXPECT_LE(d.reaction, c.slowestReaction) << c.difficulty;
      EXPECT_GE(d.brakeReach, 1);
      EXPECT_LE(d.brakeReach, 2);
      ASSERT_EQ(d.line % 8192, 0);
      ASSERT_LE(FPAbs(d.line), 2 * 8192);
      lines[d.line / 8192 + 2]++;
    }
    for (int l = 0; l < 5; l++) EXPECT_GT(lines[l], 0) << "line " << l - 2 << " never drawn";
  }
  EXPECT_STREQ(Car::difficultyName(Car::Easy), "Easy");
  EXPECT_STREQ(Car::difficultyName(Car::Normal), "Normal");
  EXPECT_STREQ(Car::difficultyName(Car::Hard), "Hard");
}

// A driver that reacts every fourth step leaves its inputs alone in between;
// the plain driver decides every step.
TEST(CarAiDriverTest, ReactionHoldsTheInputsBetweenDecisions) {
  for (int reaction : {1, 4}) {
    Driver f;
    Car::Driver d;
    d.reaction = reaction;
    f.car->setDriver(d);
    int decided = 0;
    for (int step = 0; step < 12; step++) {
      f.car->setThrust(false);
      f.car->updateAi();  // at rest: a decision is always full thrust
      decided += f.car->thrust;
    }
    EXPECT_EQ(decided, 12 / reaction) << reaction;
  }
}

}  // namespace
