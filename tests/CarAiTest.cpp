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
    t->aiPath = new LineSegment[2];
    t->aiPathLength = 2;
    t->aiPath[0].set(Vector(-8 * U, 0, pathZ), Vector(8 * U, 0, pathZ));
    t->aiPath[1].set(Vector(8 * U, 0, pathZ), Vector(-8 * U, 0, pathZ));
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
      {"at rest: thrust, wheel left alone", 0, 1, 32, 1, U, {false, true, -1}, {true, false, -1}},
      {"at rest with the road clear", 100, -1, 0, 1, U, {false, true, 1}, {true, false, 1}},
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
