/*
 * Checks arithmetic on three-component vectors of 16.16 fixed-point numbers, where raw 0x10000
 * stands for 1.0. Expected values are mostly exact raw integers, so the tests pin down rounding,
 * wraparound and saturation as well as the mathematical result. The early tests cover
 * construction, indexing and component-wise operators; the later ones build on these through dot
 * products and lengths up to normalisation. Each test creates its own vectors and shares only the
 * constants below, so order does not matter. The random test uses a fixed seed and compares
 * against double-precision results within a tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "FixedPointVector.h"

namespace {

constexpr scalar kOne = 0x10000;
constexpr scalar kMin = INT32_MIN;
constexpr scalar kMax = INT32_MAX;
// The largest 32-bit value whose low four bits are clear, in keeping with quotients that are
// multiples of 16.
constexpr scalar kSaturated = 0x7ffffff0;

}  // namespace

TEST(FixedPointVectorTest, ConstructionAndComparison) {
  Vector v(1, 2, 3);
  EXPECT_EQ(v.x, 1);
  EXPECT_EQ(v.y, 2);
  EXPECT_EQ(v.z, 3);
  const Vector copy(v);
  EXPECT_EQ(copy, v);
  v.set(4, 5, 6);
  EXPECT_EQ(v, Vector(4, 5, 6));
  EXPECT_FALSE(v == copy);
  EXPECT_FALSE(Vector(1, 2, 3) == Vector(1, 2, 4));
  EXPECT_FALSE(Vector(1, 2, 3) == Vector(0, 2, 3));
  EXPECT_EQ(Vector{}, Vector(0, 0, 0));  // value-initialised is zero
}

TEST(FixedPointVectorTest, IndexOutsideReadsZero) {
  const Vector v(1, 2, 3);
  const struct {
    int index;
    scalar expected;
  } cases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {-1, 0}, {1000, 0}, {INT32_MIN, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(v[c.index], c.expected) << c.index;
  }
}

// Overflow wraps modulo 2^32 instead of saturating, unlike division. Negating kMin therefore gives
// kMin again, since +2^31 has no 32-bit representation.
TEST(FixedPointVectorTest, SumsAndDifferencesWrap) {
  const Vector a(kOne, -2 * kOne, kMax);
  const Vector b(3 * kOne, 5, 1);
  EXPECT_EQ(a + b, Vector(4 * kOne, -2 * kOne + 5, kMin));
  EXPECT_EQ(a - b, Vector(-2 * kOne, -2 * kOne - 5, kMax - 1));
  EXPECT_EQ(Vector(kMin, 0, 0) - Vector(1, 0, 0), Vector(kMax, 0, 0));
  EXPECT_EQ(-a, Vector(-kOne, 2 * kOne, -kMax));
  EXPECT_EQ(-Vector(kMin, 0, 1), Vector(kMin, 0, -1));
}

// Each operator is checked twice: once through the value it returns and once through v, which must
// hold the same result. The steps are chained, so each expectation depends on the one before it.
TEST(FixedPointVectorTest, InPlaceOperatorsReturnTheResult) {
  Vector v(kOne, 2 * kOne, 3 * kOne);
  EXPECT_EQ(v += Vector(kOne, kOne, kOne), Vector(2 * kOne, 3 * kOne, 4 * kOne));
  EXPECT_EQ(v, Vector(2 * kOne, 3 * kOne, 4 * kOne));
  EXPECT_EQ(v -= Vector(kOne, 0, -kOne), Vector(kOne, 3 * kOne, 5 * kOne));
  EXPECT_EQ(v, Vector(kOne, 3 * kOne, 5 * kOne));
  EXPECT_EQ(v *= 0x8000, Vector(0x8000, 0x18000, 0x28000));
  EXPECT_EQ(v, Vector(0x8000, 0x18000, 0x28000));
  EXPECT_EQ(v /= 0x8000, Vector(kOne, 3 * kOne, 5 * kOne));
  EXPECT_EQ(v, Vector(kOne, 3 * kOne, 5 * kOne));
}

TEST(FixedPointVectorTest, ScalingUsesFPMulAndFPDiv) {
  const Vector v(kOne, -2 * kOne, 3 * kOne);
  EXPECT_EQ(v * 0x8000, Vector(0x8000, -kOne, 0x18000));
  EXPECT_EQ(v / 0x20000, Vector(0x8000, -kOne, 0x18000));
  // 1.0 / 3.0 would be 21845.33 raw; cut to a multiple of 16 it is 21840, or 0x5550. The negative
  // component shows that quotients are cut toward zero, while products round toward minus
  // infinity.
  EXPECT_EQ(v / 0x30000, Vector(0x5550, -0xaaa0, 0x10000));  // quotients are multiples of 16
  // The operands' low six bits drop out, toward minus infinity.
  EXPECT_EQ(Vector(63, -1, 0x12345) * kOne, Vector(0, -64, 0x12340));
  // Component-wise product.
  EXPECT_EQ(v * Vector(0x20000, 0x8000, -kOne), Vector(0x20000, -kOne, -3 * kOne));
}

// A divisor of 0 .. 63 raw vanishes after FPDiv's shift: each component
// saturates by its own sign instead of trapping.
TEST(FixedPointVectorTest, DivisionByVanishingDivisorSaturates) {
  const Vector v(kOne, -2 * kOne, 0);
  for (int f = 0; f <= 63; f++) {
    EXPECT_EQ(v / f, Vector(kSaturated, -kSaturated, 0)) << f;
    Vector w = v;
    EXPECT_EQ(w /= f, Vector(kSaturated, -kSaturated, 0)) << f;
    EXPECT_EQ(w, Vector(kSaturated, -kSaturated, 0)) << f;
  }
  // 64 is the smallest positive divisor that survives the shift. It is 1/1024 in fixed point, so
  // 1.0 becomes 1024.0, or 0x4000000, without saturating.
  EXPECT_EQ(v / 64, Vector(0x4000000, -0x8000000, 0));
}

TEST(FixedPointVectorTest, DotAndCross) {
  const Vector a(0x18000, -2 * kOne, 0x4000);  // (1.5, -2.0, 0.25)
  const Vector b(2 * kOne, 0x8000, 4 * kOne);  // (2.0, 0.5, 4.0)
  // 1.5 * 2.0 - 2.0 * 0.5 + 0.25 * 4.0 = 3.0 - 1.0 + 1.0. These operands have their low six bits
  // clear, so the result is exact in either order.
  EXPECT_EQ(a.dot(b), 3 * kOne);
  EXPECT_EQ(b.dot(a), 3 * kOne);
  EXPECT_EQ(Vector(-1, -1, -1).dot(Vector(kOne, kOne, kOne)), -192);  // -1 >> 6 is -1

  EXPECT_EQ(Vector(kOne, 0, 0).cross(Vector(0, kOne, 0)), Vector(0, 0, kOne));
  EXPECT_EQ(Vector(0, kOne, 0).cross(Vector(kOne, 0, 0)), Vector(0, 0, -kOne));
  EXPECT_EQ(Vector(0, kOne, 0).cross(Vector(0, 0, kOne)), Vector(kOne, 0, 0));
  EXPECT_EQ(Vector(kOne, 2 * kOne, 3 * kOne).cross(Vector(4 * kOne, 5 * kOne, 6 * kOne)),
            Vector(-3 * kOne, 6 * kOne, -3 * kOne));
}

TEST(FixedPointVectorTest, LengthsAndNorms) {
  EXPECT_EQ(Vector(kOne, 2 * kOne, 2 * kOne).lengthSquared(), 9 * kOne);
  EXPECT_EQ(Vector(kOne, 2 * kOne, 2 * kOne).length(), 3 * kOne);
  EXPECT_EQ(Vector(0x30000, 0x40000, 0).length(), 0x50001);  // one raw unit above 5.0
  EXPECT_EQ(Vector(0, 0, 0).length(), 128);                 // FPSqrt(0)
  EXPECT_EQ(Vector(-kOne, 2 * kOne, -3 * kOne).manhattanNorm(), 6 * kOne);
  EXPECT_EQ(Vector(0x2d0000, 0, 0).lengthSquared(), 2025 * kOne);
  // The operands lose six bits before multiplying: 0x2e0000 >> 6 is 47104, whose square 2218786816
  // exceeds 2^31 - 1 and turns negative. For 45.0 the square is 2123366400, which still fits.
  EXPECT_EQ(Vector(0x2e0000, 0, 0).lengthSquared(), -129761280);  // 46.0 squared wraps
}

// For (3.0, 4.0, 0) the length is 0x50001, whose extra raw unit vanishes in the divisor's shift.
// The x quotient is then (0x30000 << 6) / 5120 = 2457, and 2457 * 16 = 0x9990, slightly below 0.6.
TEST(FixedPointVectorTest, Normalize) {
  const struct {
    Vector in, out;
  } cases[] = {
      {Vector(0x30000, 0x40000, 0), Vector(0x9990, 0xccc0, 0)},
      {Vector(-0x30000, 0, 0x40000), Vector(-0x9990, 0, 0xccc0)},
      {Vector(kOne, 2 * kOne, 2 * kOne), Vector(0x5550, 0xaaa0, 0xaaa0)},
      {Vector(0, 0, 0), Vector(0, 0, 0)},  // the zero vector stays zero
      {Vector(1, 0, 0), Vector(0x200, 0, 0)},  // 1 raw / FPSqrt(0) = 1 / 128 raw
  };
  for (const auto& c : cases) {
    Vector v = c.in;
    EXPECT_EQ(v.normalize(), c.out) << c.in.x << ", " << c.in.y << ", " << c.in.z;
    EXPECT_EQ(v, c.out);
  }
}

// Over the lengths normalize is meant for (1/2 .. 22.6), the result is a unit
// vector in the input's direction. Measured on these 100000 vectors: length
// off by at most 0.00167, each component by at most 0.00122.
TEST(FixedPointVectorTest, NormalizeGivesUnitVectors) {
  // The standard fixes the output sequence of mt19937, so this seed yields the same vectors on
  // every platform and the measured bounds stay reproducible.
  std::mt19937 engine(11);
  int checked = 0;
  while (checked < 100000) {
    // The cast to signed has to come before the subtraction, or the lower half of the range would
    // be computed as huge unsigned values. Components run from -22.0 to just under 22.0.
    const scalar x = static_cast<scalar>(engine() % 0x2c0000) - 0x160000;
    const scalar y = static_cast<scalar>(engine() % 0x2c0000) - 0x160000;
    const scalar z = static_cast<scalar>(engine() % 0x2c0000) - 0x160000;
    // Widening to double before multiplying keeps the reference length clear of the integer
    // wraparound that lengthSquared is subject to.
    const double length = std::sqrt(double(x) * x + double(y) * y + double(z) * z) / 65536.0;
    if (length < 0.5 || length > 22.6) {
      continue;
    }
    Vector v(x, y, z);
    v.normalize();
    const double nx = v.x / 65536.0, ny = v.y / 65536.0, nz = v.z / 65536.0;
    ASSERT_NEAR(std::sqrt(nx * nx + ny * ny + nz * nz), 1.0, 0.0017) << x << ", " << y << ", " << z;
    ASSERT_NEAR(nx, x / 65536.0 / length, 0.00125);
    ASSERT_NEAR(ny, y / 65536.0 / length, 0.00125);
    ASSERT_NEAR(nz, z / 65536.0 / length, 0.00125);
    checked++;
  }
}

// Once lengthSquared wraps, FPSqrt works on a negative number and may hand a
// tiny or negative length to FPDiv: defined results, no trap.
TEST(FixedPointVectorTest, NormalizeOutsideItsRangeIsDefined) {
  // The inputs wrap in different ways: 46.0 and kMax give a negative squared length, while kMin
  // and the pair of 64.0 components wrap to exactly 0.
  const Vector cases[] = {Vector(0x2e0000, 0, 0), Vector(kMax, kMax, kMax), Vector(kMin, 0, 0),
                          Vector(-0x400000, 0x400000, 1)};
  for (const Vector& c : cases) {
    Vector v = c;
    // The length comes from the untouched input c, because normalize overwrites v. The expectation
    // restates the formula component by component, as no meaningful unit vector exists here.
    const scalar len = FPSqrt(c.lengthSquared());
    EXPECT_EQ(v.normalize(), Vector(FPDiv(c.x, len), FPDiv(c.y, len), FPDiv(c.z, len)));
  }
}

// Positive means that no component is below zero, so a single negative one is enough to fail it.
// (5, 5, -5) has a sum above zero and still counts as not positive.
TEST(FixedPointVectorTest, NonzeroAndPositive) {
  const struct {
    Vector v;
    bool nonzero, positive;
  } cases[] = {
      {Vector(0, 0, 0), false, true},  // the zero vector is positive
      {Vector(1, 0, 0), true, true},
      {Vector(0, 0, 1), true, true},
      {Vector(0, -1, 0), true, false},
      {Vector(5, 5, -5), true, false},
      {Vector(kMax, kMax, kMax), true, true},
      {Vector(kMin, 0, 0), true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.v.nonzero(), c.nonzero) << c.v.x << ", " << c.v.y << ", " << c.v.z;
    EXPECT_EQ(c.v.positive(), c.positive) << c.v.x << ", " << c.v.y << ", " << c.v.z;
  }
}
