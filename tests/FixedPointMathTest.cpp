/*
 * Pins the 16.16 fixed-point helpers to exact raw results, their rounding and approximation errors
 * included, so even a more accurate formula would fail here. Table values are raw units, where
 * 0x10000 is 1.0, and a failing row prints its operands.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "FixedPointMath.h"

namespace {

struct Binary {
  scalar a, b, expected;
};

struct Unary {
  scalar a, expected;
};

}  // namespace

// PI_OVER_2 is truncated: doubled it gives 205886, one less than PI.
TEST(FixedPointMathTest, Constants) {
  EXPECT_EQ(PI, 205887);
  EXPECT_EQ(PI_OVER_2, 102943);
  EXPECT_EQ(E, 178145);
  EXPECT_EQ(TWO_PI, 411774);
  EXPECT_EQ(TWO_PI, PI + PI);
  EXPECT_EQ(PI_PLUS_PI_OVER_2, PI + PI_OVER_2);
}

TEST(FixedPointMathTest, FPMulEdgeCases) {
  // Operands lose six bits each before the product, which then drops four more: 0x18000 becomes
  // 1536, and 1536 * 1536 >> 4 is 0x24000.
  const Binary cases[] = {
      {0x10000, 0x10000, 0x10000},
      {63, 0x7fffffff, 0},  // 63 loses all its bits
      {-1, 0x10000, -64},   // -1 >> 6 is -1
      {0x20000, 0x30000, 0x60000},
      {-0x20000, 0x30000, -0x60000},
      {-0x20000, -0x30000, 0x60000},
      {0x18000, 0x18000, 0x24000},  // 1.5 * 1.5 = 2.25
      {0, 0x7fffffff, 0},
  };
  for (const Binary& c : cases) {
    EXPECT_EQ(FPMul(c.a, c.b), c.expected) << c.a << " * " << c.b;
  }
}

TEST(FixedPointMathTest, FPDivEdgeCases) {
  const Binary cases[] = {
      {0x10000, 0x20000, 0x8000},
      {0x10000, 0x10000, 0x10000},
      {0x60000, 0x30000, 0x20000},
      {-0x60000, 0x30000, -0x20000},
      {0x10000, 0x30000, 0x5550},  // 0x15555 truncated to a multiple of 16
      {0, 0x10000, 0},
  };
  for (const Binary& c : cases) {
    EXPECT_EQ(FPDiv(c.a, c.b), c.expected) << c.a << " / " << c.b;
  }
}

TEST(FixedPointMathTest, FPSqrtEdgeCases) {
  // The root of 0 is 128, so a zero input cannot be recognised by a zero result.
  const Unary cases[] = {
      {0, 128},
      {0x40000, 0x20000},
      {0x20000, 92688},  // true value 92682
      {0x10000, 0x10000},
  };
  for (const Unary& c : cases) {
    EXPECT_EQ(FPSqrt(c.a), c.expected) << c.a;
  }
}

TEST(FixedPointMathTest, FPModEdgeCases) {
  // Negative inputs land in 1..m and the others in 0..m-1, so -7 mod 3 is 2 where C++'s % gives
  // -1.
  const Binary cases[] = {
      {-411774, 411774, 411774},  // a negative multiple gives m, not 0
      {-1, 411774, 411773},
      {0, 411774, 0},
      {411774, 411774, 0},
      {411775, 411774, 1},
      {7, 3, 1},
      {-7, 3, 2},
  };
  for (const Binary& c : cases) {
    EXPECT_EQ(FPMod(c.a, c.b), c.expected) << c.a << " mod " << c.b;
  }
}

TEST(FixedPointMathTest, SinCosEdgeCases) {
  // The peak falls short of 1.0 (64923 of 65536), and the cosine at the same angle is -746 instead
  // of 0.
  const Unary sines[] = {{0, 0}, {PI_OVER_2, 64923}, {PI, 0}, {0x10000, 55040}};
  for (const Unary& c : sines) {
    EXPECT_EQ(FPSin(c.a), c.expected) << c.a;
  }
  const Unary cosines[] = {{0, 0x10000}, {PI_OVER_2, -746}, {PI, -0x10000}, {0x10000, 35264}};
  for (const Unary& c : cosines) {
    EXPECT_EQ(FPCos(c.a), c.expected) << c.a;
  }
}

// FPArcTan2 takes x before y, the reverse of std::atan2: (0, 5) points up the y axis and gives
// pi/2. The negative x axis gives -PI, not PI.
TEST(FixedPointMathTest, ArcTangentEdgeCases) {
  EXPECT_EQ(FPArcTan(0x10000), 51264);  // true pi/4 is 51472
  EXPECT_EQ(FPArcTan2(0, 0), 0);
  EXPECT_EQ(FPArcTan2(0, 5), 102943);
  EXPECT_EQ(FPArcTan2(0, -5), -102943);
  EXPECT_EQ(FPArcTan2(-0x10000, 0), -205887);
}
