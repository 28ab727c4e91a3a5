// The game's cheap pseudo-random steps: integers only, wrapping at 32 bits,
// so a seed gives the same sequence on every machine.
//
// The step mixes the value with a constant, adds half of the mix to itself
// and a small odd number. Its halving comes in two forms that agree while the
// mix's top bit is clear and differ once it is set (from a small seed, within
// a dozen steps): the car and driver picks have always halved without
// sign, the screen effects keeping the top bit, and each keeps its own form
// so that fields of cars and pictures stay as they were.
#pragma once

#include <cstdint>

namespace PseudoRandom {

// x shifted right by `bits`, the top bit copied into the bits it leaves, as
// an arithmetic shift of the signed value would.
constexpr uint32_t shiftKeepingTop(uint32_t x, unsigned bits) {
  const uint32_t fill = (x & 0x80000000u) ? ~(0xffffffffu >> bits) : 0u;
  return (x >> bits) | fill;
}

// The next seed of the car and driver picks.
constexpr uint32_t nextSeed(uint32_t seed) {
  const uint32_t x = seed ^ 0x31b84d3u;
  return (x >> 1) + x + 13421u;
}

// The next value of the noise on a wrecked car's screen.
constexpr uint32_t nextNoise(uint32_t n) {
  const uint32_t x = n ^ 0x31b84d3u;
  return shiftKeepingTop(x, 1) + x + 13421u;
}

// The next value of the row shake on a damaged car's screen.
constexpr uint32_t nextShake(uint32_t n) {
  const uint32_t x = n ^ 0xce2e6du;
  return shiftKeepingTop(x, 5) + x + 13421u;
}

}  // namespace PseudoRandom
