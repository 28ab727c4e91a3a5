// A car's state taken mid-race and given back: fed the same inputs, the
// restored car runs the same steps bit for bit, whether it is the car that
// was saved or another car of the same model standing outside the race's
// pool (the time trial's ghost).
#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

#include "Car.h"
#include "RaceFixture.h"
#include "ReplayRace.h"
#include "ScriptedPilot.h"
#include "Track.h"
#include "TrackBuilder.h"

namespace {

using racetest::RaceFixture;

struct Ring : RaceFixture {
  Car* car;
  Ring() {
    TrackBuilder::Options plain;
    plain.specials = false;
    EXPECT_TRUE(TrackBuilder(plain).write(dataDirectory, "ring"));
    EXPECT_TRUE(track()->load("ring", 4, false));
    car = addCar();
    car->prepareForRace(0);
    car->startRace();
  }
};

// Whether the computer drives at `step`: the scripted pilot drives off the
// grid, hands the car over for a stretch of the straight and takes it back.
bool selfDriving(int step) {
  return step >= 150 && step < 330;
}

TEST(CarStateTest, RestoredCarRunsTheSameSteps) {
  const struct {
    const char* what;
    int snapshotStep;
    bool intoAnotherCar;
  } cases[] = {
      {"the same car, while the player drives it", 100, false},
      {"another car, while the player drives it", 100, true},
      {"the same car, while the computer drives it", 200, false},
      {"another car, while the computer drives it", 200, true},
      {"another car, just before the player takes it back", 329, true},
      {"another car, after the player took it back", 900, true},
  };
  constexpr int Steps = 1600;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Ring f;
    std::vector<Car::State> path;
    std::vector<uint32_t> inputs;
    Car::State saved{};
    ScriptedPilot pilot;
    for (int step = 0; step < Steps; step++) {
      if (selfDriving(step) != f.car->aiEnabled) f.car->setAiState(selfDriving(step));
      pilot.drive(*f.car, *f.track(), step);
      if (step == c.snapshotStep) saved = f.car->saveState();
      inputs.push_back(f.car->packInputs());
      f.car->update(f.track());
      if (step >= c.snapshotStep) path.push_back(f.car->saveState());
    }
    // The run must have gone somewhere worth following: past gates, and
    // with the computer's and the player's hands on the wheel.
    ASSERT_GE(f.car->getGateIndex() + 4 * f.car->getLapCount(), 2);

    Car* replay = f.car;
    if (c.intoAnotherCar) {
      f.env.getCars().remove(f.car);
      replay = new Car(&f.env);  // the world deletes it
      replay->silent = true;
    }
    replay->restoreState(saved);
    EXPECT_EQ(replay->saveState(), saved);
    for (int step = c.snapshotStep; step < Steps; step++) {
      replay->applyInputs(inputs[static_cast<size_t>(step)]);
      replay->update(f.track());
      const Car::State& want = path[static_cast<size_t>(step - c.snapshotStep)];
      const Car::State got = replay->saveState();
      ASSERT_TRUE(got == want) << "step " << step << ": at " << got.origin.x << "," << got.origin.z << " instead of "
                               << want.origin.x << "," << want.origin.z;
    }
  }
}

// A state differs from another in every field it holds: a field left out of
// the copy or the comparison shows here.
TEST(CarStateTest, EveryFieldIsKept) {
  Ring f;
  Car::State s = f.car->saveState();
  s.origin = Vector(1, 2, 3);
  s.velocity = Vector(4, 5, 6);
  s.acceleration = Vector(7, 8, 9);
  s.angle = 10;
  s.angleSpeed = 11;
  s.speed = 12;
  s.thrust = true;
  s.brake = true;
  s.steering = -1;
  s.steeringWheelPos = 13;
  s.thrustPos = 5;
  s.engineCycle = 14;
  s.gateIndex = 2;
  s.lapCount = 3;
  s.carNumber = 4;
  s.energy = 15;
  s.aiEnabled = true;
  s.takingDamage = true;
  s.bestLapTime = 16;
  s.lapStart = 17;
  s.raceStart = 18;
  s.raceTime = 19;
  s.finishingRank = 2;
  s.lapsToFinish = 7;
  s.driver.holdsLine = true;
  s.driver.line = 20;
  s.driver.topSpeed = 21;
  s.driver.reaction = 3;
  s.driver.brakeReach = 2;
  s.aiWait = 22;
  s.overtakeLine = 23;
  s.overtakeSteps = 24;
  const Car::State before = f.car->saveState();
  EXPECT_FALSE(s == before);
  f.car->restoreState(s);
  EXPECT_TRUE(f.car->saveState() == s);
  // Each field on its own makes two states differ.
  const std::vector<void (*)(Car::State&)> changes = {
      [](Car::State& t) { t.origin.y++; },       [](Car::State& t) { t.velocity.z++; },
      [](Car::State& t) { t.acceleration.x++; }, [](Car::State& t) { t.angle++; },
      [](Car::State& t) { t.angleSpeed++; },     [](Car::State& t) { t.speed++; },
      [](Car::State& t) { t.thrust = !t.thrust; }, [](Car::State& t) { t.brake = !t.brake; },
      [](Car::State& t) { t.steering++; },       [](Car::State& t) { t.steeringWheelPos++; },
      [](Car::State& t) { t.thrustPos++; },      [](Car::State& t) { t.engineCycle++; },
      [](Car::State& t) { t.gateIndex++; },      [](Car::State& t) { t.lapCount++; },
      [](Car::State& t) { t.carNumber++; },      [](Car::State& t) { t.energy++; },
      [](Car::State& t) { t.aiEnabled = !t.aiEnabled; }, [](Car::State& t) { t.takingDamage = !t.takingDamage; },
      [](Car::State& t) { t.bestLapTime++; },    [](Car::State& t) { t.lapStart++; },
      [](Car::State& t) { t.raceStart++; },      [](Car::State& t) { t.raceTime++; },
      [](Car::State& t) { t.finishingRank++; },  [](Car::State& t) { t.lapsToFinish++; },
      [](Car::State& t) { t.driver.holdsLine = !t.driver.holdsLine; }, [](Car::State& t) { t.driver.line++; },
      [](Car::State& t) { t.driver.topSpeed++; }, [](Car::State& t) { t.driver.reaction++; },
      [](Car::State& t) { t.driver.brakeReach++; }, [](Car::State& t) { t.aiWait++; },
      [](Car::State& t) { t.overtakeLine++; },   [](Car::State& t) { t.overtakeSteps++; },
  };
  for (size_t i = 0; i < changes.size(); i++) {
    Car::State t = s;
    changes[i](t);
    EXPECT_FALSE(t == s) << "change " << i;
  }
}

// The race state hash changes with each field it is said to cover and with
// no other: a field dropped from the hash, or one slipped in that would move
// every recorded hash, shows here.
TEST(CarStateTest, HashCoversTheMarkedFields) {
  Ring f;
  const Car::State s = f.car->saveState();
  const uint64_t before = ReplayRace::stateHash(f.env.getCars(), 0);
  int fields = 0;
  Car::State::forEachField(s, [&](const auto&, bool) { fields++; });
  int hashedFields = 0;
  for (int k = 0; k < fields; k++) {
    Car::State t = s;
    int at = 0;
    bool hashed = false;
    Car::State::forEachField(t, [&](auto& v, bool inHash) {
      if (at++ != k) return;
      hashed = inHash;
      using Field = std::decay_t<decltype(v)>;
      if constexpr (std::is_same_v<Field, Vector>) {
        v.z++;
      } else if constexpr (std::is_same_v<Field, bool>) {
        v = !v;
      } else {
        v++;
      }
    });
    f.car->restoreState(t);
    const uint64_t after = ReplayRace::stateHash(f.env.getCars(), 0);
    EXPECT_EQ(after != before, hashed) << "field " << k;
    hashedFields += hashed;
  }
  f.car->restoreState(s);
  EXPECT_EQ(ReplayRace::stateHash(f.env.getCars(), 0), before);
  // Positions, motion, controls but the engine's cycle, gates, laps, energy,
  // damage, times and rank.
  EXPECT_EQ(hashedFields, 22);
}

}  // namespace
