// The field's draw: every car about equally likely in every slot, the same
// cars from the same seed, and drivers seated from the seed after the cars;
// and the field's step, the one a live race and its replay both run.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "Car.h"
#include "Field.h"
#include "PseudoRandom.h"
#include "RaceFixture.h"
#include "Set.h"

namespace {

// Each car's share of each slot over consecutive seeds (a clock in
// milliseconds gives those) and over seeds far apart, for catalogues from two
// cars to more than a field holds. A seed taken modulo six, as the field was
// once drawn, never puts the second or the fifth car in any slot after the
// first: every share below would be 0 or about a third.
TEST(Field, EveryCarIsAboutEquallyLikelyInEverySlot) {
  struct Case {
    size_t catalogue;
    uint32_t firstSeed, seedStride;
  } cases[] = {
      {6, 0, 1}, {6, 1000000, 7919}, {6, 0xfffff000u, 1}, {2, 0, 1}, {3, 0, 1}, {7, 0, 1}, {11, 123, 31},
  };
  constexpr int Seeds = 12000, Slots = 8;
  for (const Case& c : cases) {
    SCOPED_TRACE("catalogue " + std::to_string(c.catalogue) + " from seed " + std::to_string(c.firstSeed));
    std::vector<std::vector<int>> count(Slots, std::vector<int>(c.catalogue, 0));
    for (int s = 0; s < Seeds; s++) {
      uint32_t seed = c.firstSeed + uint32_t(s) * c.seedStride;
      const std::vector<size_t> cars = Field::drawCars(seed, Slots, c.catalogue);
      ASSERT_EQ(cars.size(), size_t(Slots));
      for (int slot = 0; slot < Slots; slot++) {
        ASSERT_LT(cars[size_t(slot)], c.catalogue);
        count[size_t(slot)][cars[size_t(slot)]]++;
      }
    }
    // Within a tenth of the even share: about five standard deviations at
    // 12000 seeds for six cars.
    const int even = Seeds / int(c.catalogue);
    for (int slot = 0; slot < Slots; slot++) {
      for (size_t car = 0; car < c.catalogue; car++) {
        const int n = count[size_t(slot)][car];
        EXPECT_GT(n * 10, even * 9) << "car " << car << " slot " << slot << ": " << n << " of " << Seeds;
        EXPECT_LT(n * 10, even * 11) << "car " << car << " slot " << slot << ": " << n << " of " << Seeds;
      }
    }
  }
}

// The draw is the same on every machine: a few seeds give these cars of six,
// and the seed is left at the step after the last car.
TEST(Field, TheDrawIsFixedBySeed) {
  struct Case {
    uint32_t seed;
    std::vector<size_t> cars;
  } cases[] = {
      {0, {0, 4, 5, 2, 5}}, {1, {2, 5, 0, 3, 2}}, {4000, {2, 0, 2, 4, 5}}, {0xffffffffu, {2, 0, 3, 3, 2}},
  };
  for (Case& c : cases) {
    uint32_t seed = c.seed;
    const std::vector<size_t> cars = Field::drawCars(seed, 5, 6);
    uint32_t stepped = c.seed;
    for (int i = 0; i < 5; i++) stepped = PseudoRandom::nextSeed(stepped);
    EXPECT_EQ(seed, stepped) << c.seed;
    std::string shown;
    for (size_t car : cars) shown += std::to_string(car);
    std::string expected;
    for (size_t car : c.cars) expected += std::to_string(car);
    EXPECT_EQ(shown, expected) << "seed " << c.seed;
  }
}

// Edge cases: no cars drawn leaves the seed; a catalogue of one car gives
// that car; an empty catalogue draws index 0 without dividing by nothing.
TEST(Field, SmallCatalogues) {
  uint32_t seed = 77;
  EXPECT_TRUE(Field::drawCars(seed, 0, 6).empty());
  EXPECT_EQ(seed, 77u);
  for (size_t car : Field::drawCars(seed, 20, 1)) EXPECT_EQ(car, 0u);
  EXPECT_EQ(Field::carOf(12345, 0), 0u);
}

// Drivers from `first` on, each from the seed one step on from the last;
// the cars before `first` keep theirs.
TEST(Field, DriversAreSeatedFromTheSeedInSlotOrder) {
  std::vector<std::unique_ptr<Car>> owned;
  Set<Car*> cars(4, false);
  for (int i = 0; i < 4; i++) cars.add(owned.emplace_back(std::make_unique<Car>(nullptr)).get());
  const Car::Driver before = cars.getItem(0)->driver;
  Field::seatDrivers(cars, 1, 4242, Car::Normal);
  uint32_t seed = 4242;
  EXPECT_EQ(cars.getItem(0)->driver.line, before.line);
  EXPECT_EQ(cars.getItem(0)->driver.topSpeed, before.topSpeed);
  for (int i = 1; i < 4; i++) {
    const Car::Driver want = Car::makeDriver(seed, Car::Normal);
    seed = PseudoRandom::nextSeed(seed);
    EXPECT_EQ(cars.getItem(i)->driver.line, want.line) << i;
    EXPECT_EQ(cars.getItem(i)->driver.topSpeed, want.topSpeed) << i;
    EXPECT_EQ(cars.getItem(i)->driver.reaction, want.reaction) << i;
    EXPECT_EQ(cars.getItem(i)->driver.brakeReach, want.brakeReach) << i;
  }
}

// The controls go to the first car alone, as its bits say (the record's in a
// replay, the keys' in a race), and every car moves on: here the steering
// wheels, one notch a step towards their car's steering.
TEST(Field, AStepGivesTheFirstCarTheControlsAndMovesEveryCar) {
  racetest::RaceFixture f;
  f.makeMap(1);
  Car* player = f.addCar();
  Car* other = f.addCar();
  for (Car* car : {player, other}) car->load(nullptr);
  player->setSteering(-1);
  other->setSteering(-1);
  const struct {
    uint32_t bits;
    bool thrust, brake;
    int steering, wheel;
  } cases[] = {
      {Car::InputThrust | Car::InputRight, true, false, 1, 1},
      {Car::InputBrake | Car::InputRight, false, true, 1, 2},
      {Car::InputLeft, false, false, -1, 1},
      {0, false, false, 0, 0},
  };
  int otherWheel = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE("bits " + std::to_string(c.bits));
    Field::step(f.env.getCars(), f.track(), c.bits);
    EXPECT_EQ(player->getSteering(), c.steering);
    EXPECT_EQ(player->packInputs(), c.bits);
    EXPECT_EQ(player->steeringWheelPos, c.wheel);
    EXPECT_EQ(other->getSteering(), -1) << "the other car keeps its own controls";
    EXPECT_EQ(other->steeringWheelPos, --otherWheel);
  }
}

}  // namespace
