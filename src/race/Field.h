// Field: who races, and one step of their race. The computer cars drawn from a
// seed and a driver for each, written once for the game, its replays and the
// race tool, so that one seed seats the same field everywhere; and the step
// that a live race and its replay both run, so that a record played again
// moves every car as the race did.
//
// A car is drawn from a scrambled copy of the seed, not from the seed itself:
// the seed's own step leaves only some remainders for small divisors (with six
// cars, never 1 modulo 3), so the seed modulo the number of cars kept some cars
// out of every slot but the first. The scramble spreads each seed over all 32
// bits, and the car is its top part scaled to the catalogue, so every car is
// about equally likely in every slot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Set.h"

class Car;
class Track;

namespace Field {

// A 32-bit value mixed so that every input bit moves about half the output
// bits; a bijection, integers only.
constexpr uint32_t scramble(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352du;
  x ^= x >> 15;
  x *= 0x846ca68bu;
  x ^= x >> 16;
  return x;
}

// The index (0 .. catalogue - 1) of the car a seed draws; 0 for an empty
// catalogue.
constexpr size_t carOf(uint32_t seed, size_t catalogue) {
  return static_cast<size_t>((uint64_t(scramble(seed)) * uint64_t(catalogue)) >> 32);
}

// `count` cars drawn from `seed`, one seed step each, as indices into a
// catalogue of `catalogue` cars (the car menu's order). `seed` is left at the
// step after the last car: the drivers' seed.
std::vector<size_t> drawCars(uint32_t& seed, int count, size_t catalogue);

// A driver of `difficulty` for each car from `first` on, drawn from `seed`,
// one seed step a car.
void seatDrivers(Set<Car*>& cars, int first, uint32_t seed, int difficulty);

// One race step of the field: the player's car (the first) takes the controls
// (Car::packInputs bits: the keys' in a live race, the record's in a replay),
// then every car moves, in field order.
void step(Set<Car*>& cars, Track* track, uint32_t playerInputs);

}  // namespace Field
