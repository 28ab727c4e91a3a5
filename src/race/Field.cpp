/*
 * Both random passes replace the seed with PseudoRandom::nextSeed once per car, so the draw for
 * one slot depends on its position alone.
 */
#include "Field.h"

#include "Car.h"
#include "PseudoRandom.h"

namespace Field {

std::vector<size_t> drawCars(uint32_t& seed, int count, size_t catalogue) {
  std::vector<size_t> picks;
  for (int i = 0; i < count; i++) {
    picks.push_back(carOf(seed, catalogue));
    seed = PseudoRandom::nextSeed(seed);
  }
  return picks;
}

void seatDrivers(Set<Car*>& cars, int first, uint32_t seed, int difficulty) {
  for (int i = first; i < cars.getCount(); i++) {
    // The seed moves on in a local copy, so the caller's value is unchanged.
    cars.getItem(i)->setDriver(Car::makeDriver(seed, difficulty));
    seed = PseudoRandom::nextSeed(seed);
  }
}

void step(Set<Car*>& cars, Track* track, uint32_t playerInputs) {
  if (cars.getCount() > 0) cars.getItem(0)->applyInputs(playerInputs);
  for (int i = 0; i < cars.getCount(); i++) cars.getItem(i)->update(track);
}

}  // namespace Field
