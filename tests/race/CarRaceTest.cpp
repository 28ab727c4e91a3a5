// Race progress: the grid, gates in order, laps and their times, the finish,
// pauses and the rank.
#include <gtest/gtest.h>

#include <cmath>

#include "Car.h"
#include "RaceFixture.h"
#include "Track.h"
#include "TrackBuilder.h"

namespace {

using racetest::RaceFixture;

constexpr scalar U = 65536;

// Gate n crosses the x axis at x = n units, from z = -1 to z = +1.
struct Gates : RaceFixture {
  Gates() {
    makeMap(1);
    for (int n = 0; n < 4; n++) track()->gate[n].set(Vector(n * U, 0, -U), Vector(n * U, 0, U));
  }
  void at(Car* car, scalar x, scalar z = 0) {
    car->setOrigin(Vector(x, 0, z));
    car->updateGate();
  }
  // Drives through gates 1, 2, 3 and 0 with the clock at `ticks` for the last.
  void lap(Car* car, unsigned int ticks) {
    at(car, U);
    at(car, 2 * U);
    at(car, 3 * U);
    setTicks(ticks);
    at(car, 0);
  }
};

TEST(CarRaceTest, GatesArePassedInOrder) {
  Gates f;
  Car* car = f.addCar();
  car->startRace();
  f.at(car, 2 * U);  // gate 2 before gate 1: nothing
  EXPECT_EQ(car->getGateIndex(), 0);
  f.at(car, U);
  EXPECT_EQ(car->getGateIndex(), 1);
  f.at(car, 2 * U);
  EXPECT_EQ(car->getGateIndex(), 2);
  f.at(car, U);  // gate 1 again changes nothing
  EXPECT_EQ(car->getGateIndex(), 2);
  f.at(car, 3 * U, 2 * U);  // beside the gate, past its end
  EXPECT_EQ(car->getGateIndex(), 2);
  f.at(car, 3 * U + 4000);  // within 1/16 unit of the line
  EXPECT_EQ(car->getGateIndex(), 3);
  EXPECT_EQ(car->getLapCount(), 0);
  f.setTicks(1280);
  f.at(car, 0);
  EXPECT_EQ(car->getGateIndex(), 0);
  EXPECT_EQ(car->getLapCount(), 1);
  EXPECT_EQ(car->getBestLapTime(), 10000);
  EXPECT_EQ(car->lapStart, 10000);
  f.setTicks(1280 + 64);
  EXPECT_EQ(car->getLapTime(), 500);
  EXPECT_EQ(car->getRaceTime(), 10500);
}

TEST(CarRaceTest, LapTimesFinishAndAfter) {
  Gates f;
  Car* car = f.addCar();
  car->carNumber = 0;
  f.setTicks(128);
  car->startRace();  // at 1000 ms
  EXPECT_EQ(car->raceStart, 1000);
  f.lap(car, 1408);  // 11000: a lap of 10000
  EXPECT_EQ(car->getBestLapTime(), 10000);
  f.lap(car, 2432);  // 19000: 8000, better
  EXPECT_EQ(car->getBestLapTime(), 8000);
  f.lap(car, 3840);  // 30000: 11000, worse
  EXPECT_EQ(car->getBestLapTime(), 8000);
  f.lap(car, 4864);  // 38000: 8000, equal
  EXPECT_EQ(car->getBestLapTime(), 8000);
  EXPECT_FALSE(car->hasFinished());
  EXPECT_FALSE(car->aiEnabled);
  f.lap(car, 5888);  // 46000: the fifth lap
  EXPECT_EQ(car->getLapCount(), 5);
  ASSERT_TRUE(car->hasFinished());
  EXPECT_EQ(car->getRaceTime(), 45000);
  EXPECT_EQ(car->getRank(), 1);
  EXPECT_TRUE(car->aiEnabled);  // the computer drives on
  // Past the line again, and faster: the race is over for this car, so it
  // counts no more laps and keeps its times.
  f.lap(car, 6400);
  EXPECT_EQ(car->getLapCount(), 5);
  EXPECT_EQ(car->getBestLapTime(), 8000);
  EXPECT_EQ(car->getRaceTime(), 45000);
  car->adjustTimes(500);
  EXPECT_EQ(car->raceStart, 1500);
  EXPECT_EQ(car->getRaceTime(), 45000);
  // Starting again clears the times.
  car->startRace();
  EXPECT_FALSE(car->hasFinished());
  EXPECT_EQ(car->getBestLapTime(), -1);
}

TEST(CarRaceTest, PausesDoNotCount) {
  Gates f;
  Car* car = f.addCar();
  car->startRace();
  f.setTicks(640);
  car->adjustTimes(2000);
  EXPECT_EQ(car->getRaceTime(), 3000);
  EXPECT_EQ(car->getLapTime(), 3000);
}

// The builder's stadium: the right curve's centre is cell (160, 128), its
// centre line 40 cells out; gate 1 stands at its apex, cell (200, 128).
struct Stadium : RaceFixture {
  Stadium() {
    EXPECT_TRUE(TrackBuilder().write(dataDirectory, "ring"));
    EXPECT_TRUE(track()->load("ring", 4, false));
  }
  // A car on the right curve, `radius` cells from its centre, `degrees` past
  // the top (where the curve leaves the start straight), on lap 0 past gate 0.
  Car* onCurve(double radius, double degrees) {
    Car* car = addCar();
    const double a = degrees * 3.14159265358979 / 180;
    const double cx = 160 + radius * std::sin(a), cy = 128 - radius * std::cos(a);
    car->setOrigin(Vector(scalar((cx - 128) * 8192), 0, scalar((cy - 128) * 8192)));
    return car;
  }
};

// The live position goes by the distance along the road, not by the straight
// line to the next gate: on a curve, a car on the outside a little behind is
// nearer to the gate than one on the inside a little ahead.
TEST(CarRaceTest, PositionFollowsTheRoad) {
  Stadium f;
  Car* inside = f.onCurve(34, 64);
  Car* outside = f.onCurve(46, 60);
  EXPECT_EQ(inside->getRank(), 2);  // the straight-line rule gets it wrong
  EXPECT_EQ(outside->getRank(), 1);
  EXPECT_GT(inside->getRaceProgress(), outside->getRaceProgress());
  EXPECT_EQ(inside->getPosition(), 1);
  EXPECT_EQ(outside->getPosition(), 2);
  // Laps and gates come first: past gate 1, the outside car leads however
  // far back on the road it stands.
  outside->setGateIndex(1);
  EXPECT_EQ(outside->getPosition(), 1);
  EXPECT_EQ(inside->getPosition(), 2);
  outside->setGateIndex(0);
  // Short of its last gate (on the grid, behind the start line) a car counts
  // by the distance still to go to it, not as a whole lap on: the grid's
  // order, not a tie.
  Car* behind = f.addCar();
  behind->setOrigin(f.track()->unproject(124, 88));
  Car* further = f.addCar();
  further->setOrigin(f.track()->unproject(120, 88));
  EXPECT_LT(behind->getRaceProgress(), 0);
  EXPECT_GT(behind->getRaceProgress(), -5 * 8192);
  EXPECT_LT(further->getRaceProgress(), behind->getRaceProgress());
  EXPECT_EQ(behind->getPosition(), 3);
  EXPECT_EQ(further->getPosition(), 4);
  // A finished car keeps the rank it finished with.
  behind->raceTime = 1000;
  behind->finishingRank = 1;
  EXPECT_EQ(behind->getPosition(), 1);
}

// A path of one node has no length to measure the road by: the cars count
// by their gates and laps alone (not by a division by the lap's length).
TEST(CarRaceTest, APathWithoutLengthCountsTheGatesAlone) {
  Stadium f;
  Car* ahead = f.onCurve(40, 60);
  Car* behind = f.onCurve(40, 30);
  f.track()->setAiPath({f.track()->unproject(160, 128)});
  EXPECT_EQ(f.track()->getAiPathLapLength(), 0);
  EXPECT_EQ(ahead->getRaceProgress(), 0);
  EXPECT_EQ(behind->getRaceProgress(), 0);
  behind->setGateIndex(1);
  EXPECT_EQ(behind->getRaceProgress(), int64_t(1) << 32);
  EXPECT_EQ(behind->getPosition(), 1);
  EXPECT_EQ(ahead->getPosition(), 2);
}

TEST(CarRaceTest, Rank) {
  Gates f;
  Car* alone = f.addCar();
  EXPECT_EQ(alone->getRank(), 1);
  Car* near = f.addCar();
  Car* ahead = f.addCar();
  // alone and near on lap 1 past gate 1; near is nearer to gate 2's centre.
  for (Car* c : {alone, near, ahead}) {
    c->lapCount = 1;
    c->setGateIndex(1);
  }
  ahead->setGateIndex(2);
  alone->setOrigin(Vector(U + 8192, 0, 0));
  near->setOrigin(Vector(U + 16384, 0, 0));
  ahead->setOrigin(Vector(0, 0, 0));  // far from everything, but a gate further
  EXPECT_EQ(ahead->getRank(), 1);
  EXPECT_EQ(near->getRank(), 2);
  EXPECT_EQ(alone->getRank(), 3);
  // The same Manhattan distance: a shared rank.
  near->setOrigin(Vector(U + 16384, 0, 0));
  alone->setOrigin(Vector(U + 16384 + 4096, 0, 4096));
  EXPECT_EQ(near->getRank(), 2);
  EXPECT_EQ(alone->getRank(), 2);
  // A next gate that is not valid leaves nothing to measure: equal.
  near->setOrigin(Vector(U + 16384, 0, 0));
  alone->setOrigin(Vector(U, 0, 0));
  f.track()->gate[2].set(Vector(2 * U, 0, 0), Vector(2 * U, 0, 0));
  EXPECT_EQ(near->getRank(), 2);
  EXPECT_EQ(alone->getRank(), 2);
  // A finished car keeps its finishing rank.
  near->raceTime = 1234;
  near->finishingRank = 3;
  EXPECT_EQ(near->getRank(), 3);
}

TEST(CarRaceTest, TheGrid) {
  RaceFixture f;
  f.makeMap(1);
  f.track()->gate[0].set(f.track()->unproject(128, 124), f.track()->unproject(128, 132));
  Car* cars[3];
  for (Car*& c : cars) {
    c = f.addCar();
    c->load(nullptr);
    c->energy = 5;
    c->lapCount = 3;
    c->velocity = Vector(100, 0, 100);
  }
  f.setTicks(99);
  for (int i = 0; i < 3; i++) cars[i]->prepareForRace(i);
  // The player's car takes the last slot.
  const Vector slot[3] = {f.track()->getStartingPosition(2), f.track()->getStartingPosition(1),
                          f.track()->getStartingPosition(0)};
  for (int i = 0; i < 3; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(cars[i]->getOrigin(), slot[i]);
    EXPECT_EQ(cars[i]->getAngle(), 0);
    EXPECT_EQ(cars[i]->carNumber, i);
    EXPECT_EQ(cars[i]->aiEnabled, i > 0);
    EXPECT_EQ(cars[i]->getEnergy(), 0x640000);
    EXPECT_EQ(cars[i]->getLapCount(), 0);
    EXPECT_EQ(cars[i]->getGateIndex(), 0);
    EXPECT_EQ(cars[i]->raceStart, 0);
    EXPECT_FALSE(cars[i]->hasFinished());
    EXPECT_EQ(cars[i]->getMesh()->transformation.getTranslation().y, 0);
  }
  EXPECT_EQ(slot[2], Vector(-32768, 0, 8192));
}

}  // namespace
