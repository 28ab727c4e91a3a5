// The cheap pseudo-random steps behind car picks and screen effects.
#include <gtest/gtest.h>

#include <cstdint>

#include "PseudoRandom.h"

namespace {

// Each step from a handful of values: small seeds (a tick count), the mix
// constant itself, and values whose top bit is set, where the halving that
// keeps the top bit parts from the one that does not.
TEST(PseudoRandom, StepsGiveTheirValues) {
  struct Case {
    uint32_t from, seed, noise, shake;
  } cases[] = {
      {0x00000000u, 0x04a97ba9u, 0x04a97ba9u, 0x00d4d44du},
      {0x00000001u, 0x04a97ba8u, 0x04a97ba8u, 0x00d4d44cu},
      {0x00000007u, 0x04a97babu, 0x04a97babu, 0x00d4d44au},
      {0x00000fa0u, 0x04a98599u, 0x04a98599u, 0x00d4c748u},
      {0x031b84d3u, 0x0000346du, 0x0000346du, 0x03f48c80u},
      {0x80000000u, 0xc4a97ba9u, 0x44a97ba9u, 0x7cd4d44du},
      {0xffffffffu, 0x7b56ed2fu, 0xfb56ed2fu, 0xff2b948bu},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PseudoRandom::nextSeed(c.from), c.seed) << std::hex << c.from;
    EXPECT_EQ(PseudoRandom::nextNoise(c.from), c.noise) << std::hex << c.from;
    EXPECT_EQ(PseudoRandom::nextShake(c.from), c.shake) << std::hex << c.from;
  }
}

TEST(PseudoRandom, ShiftKeepingTopFillsWithTheTopBit) {
  struct Case {
    uint32_t x;
    unsigned bits;
    uint32_t shifted;
  } cases[] = {
      {0x7fffffffu, 1, 0x3fffffffu}, {0x80000000u, 1, 0xc0000000u}, {0x80000000u, 5, 0xfc000000u},
      {0xfffffff0u, 4, 0xffffffffu}, {0x00000010u, 4, 0x00000001u}, {0x80000001u, 0, 0x80000001u},
  };
  for (const Case& c : cases) EXPECT_EQ(PseudoRandom::shiftKeepingTop(c.x, c.bits), c.shifted) << std::hex << c.x;
}

}  // namespace
