// The helpers are checked bit for bit against a reference written here in
// 64-bit arithmetic with floor and truncating divisions spelled out, so that a
// mistyped shift or constant anywhere in the range shows up; and against
// double precision, to show the results are the numbers they claim to be.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

#include "FixedPointMath.h"

namespace {

// Reference arithmetic: int64 values, floor division for >>, C++ / for /,
// and an explicit reduction modulo 2^32 for the 32-bit wrap.
int64_t floorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) {
    q--;
  }
  return q;
}

scalar wrap32(int64_t v) {
  const int64_t two32 = int64_t(1) << 32;
  int64_t r = v % two32;
  if (r < 0) {
    r += two32;
  }
  if (r >= (int64_t(1) << 31)) {
    r -= two32;
  }
  return static_cast<scalar>(r);
}

scalar refMul(int64_t a, int64_t b) {
  return static_cast<scalar>(floorDiv(wrap32(floorDiv(a, 64) * floorDiv(b, 64)), 16));
}

// Shifted quotient with the game's rule for a vanishing divisor.
scalar refQuotient(int64_t a, int64_t n, int64_t d) {
  if (d == 0) {
    return a > 0 ? 0x7ffffff0 : a < 0 ? -0x7ffffff0 : 0;
  }
  return wrap32(int64_t(wrap32(n / d)) * 16);
}

scalar refDiv(int64_t a, int64_t b) {
  return refQuotient(a, wrap32(a * 64), floorDiv(b, 64));
}

scalar refHighPrecDiv(int64_t a, int64_t b) {
  return refQuotient(a, wrap32(a * 256), floorDiv(b, 2048));
}

scalar refSqrt(int64_t a) {
  int64_t r = floorDiv(wrap32(a + 65536), 2);
  for (int i = 0; i < 8; i++) {
    r = floorDiv(wrap32(r + refDiv(a, r)), 2);
  }
  return static_cast<scalar>(r);
}

// Deterministic inputs: mt19937's sequence is fixed by the standard.
class Inputs {
public:
  explicit Inputs(uint32_t seed) : engine(seed) {}
  scalar any() { return static_cast<scalar>(engine()); }
  // Uniform in [lo, hi] over int64, then taken to scalar.
  scalar between(int64_t lo, int64_t hi) {
    const uint64_t span = static_cast<uint64_t>(hi - lo) + 1;
    const uint64_t r = (static_cast<uint64_t>(engine()) << 32) | engine();
    return static_cast<scalar>(lo + static_cast<int64_t>(r % span));
  }
  // Magnitudes spread over every power of two, not just the large ones.
  scalar logUniform(int maxBits) {
    const int bits = static_cast<int>(engine() % static_cast<uint32_t>(maxBits + 1));
    const int64_t magnitude = bits == 0 ? 0 : between(int64_t(1) << (bits - 1), (int64_t(1) << bits) - 1);
    return static_cast<scalar>((engine() & 1) ? -magnitude : magnitude);
  }

private:
  std::mt19937 engine;
};

double real(scalar s) {
  return s / 65536.0;
}

struct Binary {
  scalar a, b, expected;
};

struct Unary {
  scalar a, expected;
};

constexpr scalar kMin = INT32_MIN;
constexpr scalar kMax = INT32_MAX;

}  // namespace

TEST(FixedPointMathTest, Constants) {
  EXPECT_EQ(PI, 205887);
  EXPECT_EQ(PI_OVER_2, 102943);
  EXPECT_EQ(E, 178145);
  EXPECT_EQ(TWO_PI, 411774);
  EXPECT_EQ(TWO_PI, PI + PI);
  EXPECT_EQ(PI_PLUS_PI_OVER_2, 308830);
  EXPECT_EQ(PI_PLUS_PI_OVER_2, PI + PI_OVER_2);
  EXPECT_NEAR(real(PI), M_PI, 1.0 / 65536);
  EXPECT_NEAR(real(E), M_E, 1.0 / 65536);
}

TEST(FixedPointMathTest, WrappingIntegerHelpers) {
  EXPECT_EQ(WrapAdd(kMax, 1), kMin);
  EXPECT_EQ(WrapSub(kMin, 1), kMax);
  EXPECT_EQ(WrapNeg(kMin), kMin);
  EXPECT_EQ(WrapNeg(5), -5);
  EXPECT_EQ(WrapMul(0x10000, 0x10000), 0);
  EXPECT_EQ(WrapMul(-3, 7), -21);
  EXPECT_EQ(WrapShl(-1, 16), -65536);
  EXPECT_EQ(WrapShl(0x8000, 16), kMin);
}

TEST(FixedPointMathTest, FPIntAbsSgn) {
  const Unary ints[] = {{0, 0}, {1, 0x10000}, {-1, -0x10000}, {32767, 0x7fff0000}, {-32768, kMin}, {32768, kMin}};
  for (const Unary& c : ints) {
    EXPECT_EQ(FPInt(c.a), c.expected) << c.a;
  }
  const Unary abs[] = {{0, 0}, {5, 5}, {-5, 5}, {kMax, kMax}, {-kMax, kMax}, {kMin, kMin}};
  for (const Unary& c : abs) {
    EXPECT_EQ(FPAbs(c.a), c.expected) << c.a;
  }
  const Unary sgn[] = {{1, 1}, {kMax, 1}, {0, -1}, {-1, -1}, {kMin, -1}};
  for (const Unary& c : sgn) {
    EXPECT_EQ(FPSgn(c.a), c.expected) << c.a;
  }
}

TEST(FixedPointMathTest, HelpersAreConstantExpressions) {
  static_assert(FPMul(0x10000, 0x10000) == 0x10000);
  static_assert(FPDiv(0x10000, 0x20000) == 0x8000);
  static_assert(FPSqrt(0x40000) == 0x20000);
  static_assert(FPMod(-1, TWO_PI) == 411773);
  static_assert(FPDiv(0x10000, 0) == 0x7ffffff0);
}

TEST(FixedPointMathTest, FPMulEdgeCases) {
  const Binary cases[] = {
      {0x10000, 0x10000, 0x10000},
      {63, 0x7fffffff, 0},  // 63 loses all its bits
      {-1, 0x10000, -64},   // -1 >> 6 is -1
      {0x20000, 0x30000, 0x60000},
      {-0x20000, 0x30000, -0x60000},
      {-0x20000, -0x30000, 0x60000},
      {0x18000, 0x18000, 0x24000},  // 1.5 * 1.5 = 2.25
      {0, 0x7fffffff, 0},
      {0x10000, 0x12345, 0x12340},   // 1.0 * c clears c's low six bits
      {0x10000, -0x12345, -0x12380},  // ... rounding toward minus infinity
      {-64, -64, 0},                 // (-1 * -1) >> 4
      {0x2d0000, 0x2d0000, 0x7e90000},  // 45.0 squared still fits
      {0x2e0000, 0x2e0000, -129761280},  // 46.0 squared wraps to about -1980.0
      {kMin, kMin, 0},                   // (-2^25)^2 = 2^50 wraps to 0
      {kMax, kMax, -4194304},  // (2^25 - 1)^2 wraps to 1 - 2^26
  };
  for (const Binary& c : cases) {
    EXPECT_EQ(FPMul(c.a, c.b), c.expected) << c.a << " * " << c.b;
  }
}

TEST(FixedPointMathTest, FPMulMatchesReferenceEverywhere) {
  Inputs in(1);
  for (int i = 0; i < 400000; i++) {
    const scalar a = (i & 1) ? in.any() : in.logUniform(31);
    const scalar b = (i & 2) ? in.any() : in.logUniform(31);
    ASSERT_EQ(FPMul(a, b), refMul(a, b)) << a << " * " << b;
  }
}

// Inside its range (real product below about 2048.0) FPMul is the product up to the
// six dropped bits of each operand: an error of at most (|a| + |b|) / 1024
// plus the final shift.
TEST(FixedPointMathTest, FPMulIsTheProductInsideItsRange) {
  Inputs in(2);
  int checked = 0;
  while (checked < 200000) {
    const scalar a = in.logUniform(31);
    const scalar b = in.logUniform(31);
    const double exact = double(a) * double(b) / 65536.0;
    if (std::fabs(exact) >= 2000.0 * 65536.0) {  // the wrap starts just below 2048.0
      continue;
    }
    const double bound = (std::fabs(double(a)) + std::fabs(double(b))) / 1024.0 + 2.0;
    ASSERT_LE(std::fabs(FPMul(a, b) - exact), bound) << a << " * " << b;
    checked++;
  }
}

TEST(FixedPointMathTest, FPDivEdgeCases) {
  const Binary cases[] = {
      {0x10000, 0x20000, 0x8000},
      {0x10000, 0x10000, 0x10000},
      {0x60000, 0x30000, 0x20000},
      {-0x60000, 0x30000, -0x20000},
      {0x60000, -0x30000, -0x20000},
      {0x10000, 0x30000, 0x5550},  // 0x15555 truncated toward zero to a multiple of 16
      {-0x10000, 0x30000, -0x5550},
      {0, 0x10000, 0},
      {0x10000, 64, 0x4000000},   // the smallest divisor that survives its shift
      {0x10000, -1, -0x4000000},  // -1 >> 6 is -1, not 0
      {-0x2000000, -1, 0},        // (a << 6) / -1 leaves 32 bits: it wraps, it does not trap
      {0x1ffffff, 0x10000, 0x1fffff0},
  };
  for (const Binary& c : cases) {
    EXPECT_EQ(FPDiv(c.a, c.b), c.expected) << c.a << " / " << c.b;
  }
}

// A divisor of 0 .. 63 raw is zero after its shift: the quotient saturates to
// the largest multiple of 16 with the dividend's sign; 0 stays 0.
TEST(FixedPointMathTest, FPDivByVanishingDivisorSaturates) {
  for (scalar b = 0; b <= 63; b++) {
    EXPECT_EQ(FPDiv(0x10000, b), 0x7ffffff0) << b;
    EXPECT_EQ(FPDiv(1, b), 0x7ffffff0) << b;
    EXPECT_EQ(FPDiv(kMax, b), 0x7ffffff0) << b;
    EXPECT_EQ(FPDiv(-1, b), -0x7ffffff0) << b;
    EXPECT_EQ(FPDiv(kMin, b), -0x7ffffff0) << b;
    EXPECT_EQ(FPDiv(0, b), 0) << b;
  }
  EXPECT_EQ(FPDiv(0x10000, 64), 0x4000000);
}

TEST(FixedPointMathTest, FPDivMatchesReferenceEverywhere) {
  Inputs in(3);
  for (int i = 0; i < 400000; i++) {
    const scalar a = (i & 1) ? in.any() : in.logUniform(31);
    const scalar b = (i & 2) ? in.any() : in.logUniform(31);
    const scalar q = FPDiv(a, b);
    ASSERT_EQ(q, refDiv(a, b)) << a << " / " << b;
    ASSERT_EQ(q % 16, 0) << a << " / " << b;
  }
}

// Valid range: |a| < 512.0, |b| >= 64 raw and a quotient below 2048.0. The
// divisor's six dropped bits cost a relative error of 64 / |b|; the final
// shift up to 16 raw.
TEST(FixedPointMathTest, FPDivIsTheQuotientInsideItsRange) {
  Inputs in(4);
  int checked = 0;
  while (checked < 200000) {
    const scalar a = in.between(-0x1ffffff, 0x1ffffff);
    const scalar b = in.logUniform(31);
    if (FPAbs(b) < 128) {
      continue;
    }
    const double exact = double(a) / double(b) * 65536.0;
    if (std::fabs(exact) >= 2040.0 * 65536.0) {
      continue;
    }
    const double bound = std::fabs(exact) * 64.0 / (std::fabs(double(b)) - 64.0) + 17.0;
    ASSERT_LE(std::fabs(FPDiv(a, b) - exact), bound) << a << " / " << b;
    checked++;
  }
}

TEST(FixedPointMathTest, FPHighPrecDiv) {
  const Binary cases[] = {
      {0x10000, 0x10000000, 0x800},  // (2^24 / 2^17) << 4
      {0x10000, 2048, 0x10000000},
      {-0x10000, 0x10000000, -0x800},
      {0x12345, 0x7fffffff, 0x120},  // (0x1234500 / 0xfffff) << 4
      {0x10000, 2047, 0x7ffffff0},  // vanishing divisor saturates
      {-5, 0, -0x7ffffff0},
      {0, 100, 0},
  };
  for (const Binary& c : cases) {
    EXPECT_EQ(FPHighPrecDiv(c.a, c.b), c.expected) << c.a << " / " << c.b;
  }
  Inputs in(5);
  for (int i = 0; i < 200000; i++) {
    const scalar a = (i & 1) ? in.any() : in.logUniform(31);
    const scalar b = (i & 2) ? in.any() : in.logUniform(31);
    ASSERT_EQ(FPHighPrecDiv(a, b), refHighPrecDiv(a, b)) << a << " / " << b;
  }
}

TEST(FixedPointMathTest, FPSqrtEdgeCases) {
  const Unary cases[] = {
      {0, 128},  // never 0
      {0x40000, 0x20000},
      {0x20000, 92688},  // true value 92682
      {0x10000, 0x10000},
      {0x190000, 0x50001},  // 25.0: one raw unit above 5.0
      {0x1ffffff, refSqrt(0x1ffffff)},
  };
  for (const Unary& c : cases) {
    EXPECT_EQ(FPSqrt(c.a), c.expected) << c.a;
  }
}

// Every fifth input of the valid range 0 .. 512.0, bit for bit and against the
// true root. Measured: at most 128 raw off over the whole range (at 0, where
// the result is 128), at most 31.1 raw (0.00047) from 1/64 up.
TEST(FixedPointMathTest, FPSqrtOverItsRange) {
  double worstSmall = 0;
  double worstLarge = 0;
  for (scalar a = 0; a < 0x2000000; a += (a < 0x10000 ? 1 : 5)) {
    const scalar r = FPSqrt(a);
    ASSERT_EQ(r, refSqrt(a)) << a;
    const double error = std::fabs(r - std::sqrt(double(a) * 65536.0));
    double& worst = a < 1024 ? worstSmall : worstLarge;
    worst = std::max(worst, error);
  }
  EXPECT_LE(worstSmall, 128.0);
  EXPECT_LE(worstLarge, 31.5);
}

// Out of range (negative, or 512.0 and above) the Newton steps wander and may
// divide by a vanishing divisor; the result is defined and does not trap.
TEST(FixedPointMathTest, FPSqrtOutsideItsRangeIsDefined) {
  const scalar cases[] = {-1, -64, -0x10000, -0x10001, -0xffc0, kMin, kMax, 0x2000000, -0x2000000};
  for (scalar a : cases) {
    EXPECT_EQ(FPSqrt(a), refSqrt(a)) << a;
  }
  EXPECT_EQ(FPSqrt(-0x10000), refSqrt(-0x10000));  // starts from r = 0
  Inputs in(6);
  for (int i = 0; i < 100000; i++) {
    const scalar a = in.any();
    ASSERT_EQ(FPSqrt(a), refSqrt(a)) << a;
  }
}

TEST(FixedPointMathTest, FPModEdgeCases) {
  const Binary cases[] = {
      {-411774, 411774, 411774},  // a negative multiple gives m, not 0
      {-1, 411774, 411773},
      {0, 411774, 0},
      {411774, 411774, 0},
      {411775, 411774, 1},
      {-411775, 411774, 411773},
      {7, 3, 1},
      {-7, 3, 2},
      {-6, 3, 3},
      {kMin, 1, 1},
      {kMin, kMax, kMax - 1},
      {kMax, kMax, 0},
      {5, 0, 0},  // no range to reduce into: 0, not a trap
  };
  for (const Binary& c : cases) {
    EXPECT_EQ(FPMod(c.a, c.b), c.expected) << c.a << " mod " << c.b;
  }
}

TEST(FixedPointMathTest, FPModMatchesReference) {
  Inputs in(7);
  for (int i = 0; i < 300000; i++) {
    const scalar a = (i & 1) ? in.any() : in.logUniform(31);
    scalar m = (i & 2) ? TWO_PI : in.logUniform(31);
    if (m <= 0) {
      m = (i & 4) ? 1 : TWO_PI;
    }
    int64_t expected = int64_t(a) - floorDiv(a, m) * int64_t(m);  // in [0, m)
    if (a < 0 && expected == 0) {
      expected = m;
    }
    const scalar r = FPMod(a, m);
    ASSERT_EQ(r, expected) << a << " mod " << m;
    ASSERT_TRUE(a < 0 ? (r > 0 && r <= m) : (r >= 0 && r < m)) << a << " mod " << m;
  }
}

namespace {

// The trigonometric polynomials again, on the reference arithmetic, with the
// coefficients written out as literals.
struct RefReduced {
  int64_t x;
  int sinSign, cosSign;
};

RefReduced refReduce(int64_t f) {
  if (f >= 102944 && f <= 205887) {
    return {205887 - f, 1, -1};
  }
  if (f >= 205888 && f <= 308830) {
    return {f - 205887, -1, -1};
  }
  if (f > 308830) {
    return {411774 - f, -1, 1};
  }
  return {f, 1, 1};
}

scalar refSin(scalar f) {
  const RefReduced r = refReduce(f);
  const int64_t s = refMul(r.x, r.x);
  return wrap32(r.sinSign * int64_t(refMul(refMul(refMul(s, 498) - 10882, s) + 65536, r.x)));
}

scalar refCos(scalar f) {
  const RefReduced r = refReduce(f);
  const int64_t s = refMul(r.x, r.x);
  return wrap32(r.cosSign * (int64_t(refMul(refMul(s, 2328) - 32551, s)) + 65536));
}

scalar refTan(scalar f) {
  const int64_t s = refMul(f, f);
  return refMul(refMul(refMul(s, 13323) + 20810, s) + 65536, f);
}

scalar refArcTan(scalar f) {
  const int64_t s = refMul(f, f);
  int64_t t = refMul(s, 1344) - 5579;
  t = refMul(t, s) + 11805;
  t = refMul(t, s) - 21646;
  t = refMul(t, s) + 65527;
  return refMul(t, f);
}

scalar refArcCos(scalar f) {
  const int64_t r = refSqrt(wrap32(65536 - int64_t(f)));
  const int64_t p = refMul(refMul(refMul(f, -1228) + 4866, f) - 13901, f) + 102939;
  return refMul(r, p);
}

scalar refArcSin(scalar f) {
  return static_cast<scalar>(102943 - refArcCos(f));
}

scalar refArcTan2(scalar a, scalar b) {
  const int bSign = b > 0 ? 1 : -1;
  if (a >= 0 && a < 64) {  // the divisor would vanish: on the y axis
    return b == 0 ? 0 : bSign * 102943;
  }
  if (a > 0) {
    return refArcTan(refDiv(b, a));
  }
  const int64_t q = refDiv(b, a);
  return static_cast<scalar>(bSign * (205887 - refArcTan(static_cast<scalar>(q < 0 ? wrap32(-q) : q))));
}

// Largest error against double precision over every input from lo to hi.
template <typename F, typename R>
double worstError(scalar lo, scalar hi, F f, R reference) {
  double worst = 0;
  for (scalar i = lo; i <= hi; i++) {
    worst = std::max(worst, std::fabs(real(f(i)) - reference(real(i))));
  }
  return worst;
}

}  // namespace

TEST(FixedPointMathTest, SinCosEdgeCases) {
  const Unary sines[] = {{0, 0}, {PI_OVER_2, 64923}, {PI, 0}, {0x10000, 55040}};
  for (const Unary& c : sines) {
    EXPECT_EQ(FPSin(c.a), c.expected) << c.a;
  }
  const Unary cosines[] = {{0, 0x10000}, {PI_OVER_2, -746}, {PI, -0x10000}, {0x10000, 35264}};
  for (const Unary& c : cosines) {
    EXPECT_EQ(FPCos(c.a), c.expected) << c.a;
  }
}

// The four ranges of the reduction meet at PI/2, PI and 3PI/2: the values on
// either side of each boundary pin down which range takes the boundary itself.
TEST(FixedPointMathTest, SinCosReductionBoundaries) {
  struct Case {
    scalar f, sin, cos;
  };
  const Case cases[] = {
      {102943, 64923, -746},     // PI/2 is still range 4: x = PI/2
      {102944, 64923, 746},      // range 1: x = PI - f = PI/2 - 1 raw
      {205887, 0, -0x10000},     // PI closes range 1
      {205888, 0, -0x10000},     // range 2 opens with x = 1 raw
      {308830, -64923, 746},     // 3PI/2 closes range 2
      {308831, -64923, -746},    // range 3: x = 2PI - f
      {411774, 0, 0x10000},      // 2PI
      {-102943, -64964, -824},   // -PI/2 is range 4 as it stands; negative operands
                                 // truncate toward minus infinity, so it is no mirror of PI/2
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FPSin(c.f), c.sin) << c.f;
    EXPECT_EQ(FPCos(c.f), c.cos) << c.f;
  }
}

TEST(FixedPointMathTest, TrigMatchesReferenceOnEveryValidInput) {
  for (scalar f = -PI_OVER_2; f <= TWO_PI; f++) {
    ASSERT_EQ(FPSin(f), refSin(f)) << f;
    ASSERT_EQ(FPCos(f), refCos(f)) << f;
  }
  for (scalar f = -51472; f <= 51472; f++) {
    ASSERT_EQ(FPTan(f), refTan(f)) << f;
  }
  for (scalar f = -0x10000; f <= 0x10000; f++) {
    ASSERT_EQ(FPArcTan(f), refArcTan(f)) << f;
  }
  for (scalar f = 0; f <= 0x10000; f++) {
    ASSERT_EQ(FPArcSin(f), refArcSin(f)) << f;
    ASSERT_EQ(FPArcCos(f), refArcCos(f)) << f;
  }
}

// Outside the valid ranges the polynomials give meaningless values, but
// defined ones: the same wrapping arithmetic, no undefined behaviour.
TEST(FixedPointMathTest, TrigOutsideValidRangesIsDefined) {
  Inputs in(8);
  for (int i = 0; i < 100000; i++) {
    const scalar f = (i & 1) ? in.any() : in.logUniform(31);
    ASSERT_EQ(FPSin(f), refSin(f)) << f;
    ASSERT_EQ(FPCos(f), refCos(f)) << f;
    ASSERT_EQ(FPTan(f), refTan(f)) << f;
    ASSERT_EQ(FPArcTan(f), refArcTan(f)) << f;
    ASSERT_EQ(FPArcSin(f), refArcSin(f)) << f;
    ASSERT_EQ(FPArcCos(f), refArcCos(f)) << f;
  }
  const scalar extremes[] = {kMin, kMin + 1, -1, kMax - 1, kMax};
  for (scalar f : extremes) {
    EXPECT_EQ(FPSin(f), refSin(f)) << f;
    EXPECT_EQ(FPCos(f), refCos(f)) << f;
    EXPECT_EQ(FPTan(f), refTan(f)) << f;
    EXPECT_EQ(FPArcTan(f), refArcTan(f)) << f;
    EXPECT_EQ(FPArcCos(f), refArcCos(f)) << f;
  }
}

// Accuracy against double precision over every input of each valid range.
// The truncations cost more than the polynomials themselves: SK1 = 498 and
// CK1 = 2328 keep only their top bits inside FPMul. Measured maxima:
//   FPSin      -PI/2 .. 2PI   0.01213 (794.9 raw), worst near 3PI/2 (x -> PI/2)
//   FPCos      -PI/2 .. 2PI   0.01437 (941.7 raw), worst near -PI/2
//   FPTan      -PI/4 .. PI/4  0.00319 (209.3 raw), worst near PI/4
//   FPArcTan   -1.0 .. 1.0    0.00379 (248.2 raw), worst near 1.0
//   FPArcSin    0 .. 1.0      0.00276 (180.7 raw), worst at 1.0 (FPSqrt(0) is 128 raw)
//   FPArcCos    0 .. 1.0      0.00275 (180.0 raw), worst at 1.0
TEST(FixedPointMathTest, TrigAccuracy) {
  const double raw = 1.0 / 65536;
  EXPECT_LE(worstError(-PI_OVER_2, TWO_PI, FPSin, [](double x) { return std::sin(x); }), 795.5 * raw);
  EXPECT_LE(worstError(-PI_OVER_2, TWO_PI, FPCos, [](double x) { return std::cos(x); }), 942.0 * raw);
  EXPECT_LE(worstError(-51472, 51472, FPTan, [](double x) { return std::tan(x); }), 209.5 * raw);
  EXPECT_LE(worstError(-0x10000, 0x10000, FPArcTan, [](double x) { return std::atan(x); }), 248.5 * raw);
  EXPECT_LE(worstError(0, 0x10000, FPArcSin, [](double x) { return std::asin(x); }), 181.0 * raw);
  EXPECT_LE(worstError(0, 0x10000, FPArcCos, [](double x) { return std::acos(x); }), 180.5 * raw);
}

TEST(FixedPointMathTest, ArcTan2EdgeCases) {
  const Binary cases[] = {
      {0, 0, 0},
      {0, 5, 102943},
      {0, -5, -102943},
      {-0x10000, 0, -205887},  // b = 0 counts as negative: -PI
      {0x10000, 0, 0},
      {0x10000, 0x10000, 51264},  // FPArcTan(1.0)
      {-0x10000, 0x10000, 205887 - 51264},
      {-0x10000, -0x10000, -(205887 - 51264)},
  };
  for (const Binary& c : cases) {
    EXPECT_EQ(FPArcTan2(c.a, c.b), c.expected) << c.a << ", " << c.b;
  }
  EXPECT_EQ(FPArcTan(0x10000), 51264);  // true pi/4 is 51472
}

// A positive a of 1 .. 63 raw vanishes from the divisor of FPDiv(b, a): the
// point is taken to lie on the y axis, like a = 0. A negative a never
// vanishes (-1 >> 6 is -1) and keeps its formula.
TEST(FixedPointMathTest, ArcTan2WithVanishingDivisor) {
  for (scalar a = 0; a <= 63; a++) {
    EXPECT_EQ(FPArcTan2(a, 0), 0) << a;
    EXPECT_EQ(FPArcTan2(a, 1), PI_OVER_2) << a;
    EXPECT_EQ(FPArcTan2(a, a), a == 0 ? 0 : PI_OVER_2) << a;
    EXPECT_EQ(FPArcTan2(a, -0x10000), -PI_OVER_2) << a;
  }
  EXPECT_EQ(FPArcTan2(64, 64), FPArcTan(0x10000));
  for (scalar a = -64; a <= -1; a++) {
    EXPECT_EQ(FPArcTan2(a, a), refArcTan2(a, a)) << a;
    EXPECT_EQ(FPArcTan2(a, 0), -PI) << a;
  }
}

TEST(FixedPointMathTest, ArcTan2MatchesReference) {
  Inputs in(9);
  for (int i = 0; i < 300000; i++) {
    const scalar a = (i & 1) ? in.any() : in.logUniform(26);
    const scalar b = (i & 2) ? in.any() : in.logUniform(26);
    ASSERT_EQ(FPArcTan2(a, b), refArcTan2(a, b)) << a << ", " << b;
  }
}

// Against atan2 for points with |b| <= |a| < 512.0; the error grows as |a|
// shrinks because FPDiv drops the divisor's low six bits. Measured maxima:
//   |a| >= 1.0    0.00375 (245.8 raw)
//   |a| >= 1/8    0.00579 (379.7 raw)
//   |a| >= 1/16   0.00874 (572.4 raw)
// (a = -1.0, b = 0 gives -PI where atan2 gives +PI: the same direction.)
TEST(FixedPointMathTest, ArcTan2Accuracy) {
  struct Band {
    scalar minimum;
    double bound;
  };
  const Band bands[] = {{0x10000, 246.0}, {8192, 380.0}, {4096, 572.5}};
  for (const Band& band : bands) {
    double worst = 0;
    for (int64_t a = -0x1ffffff; a <= 0x1ffffff; a += 3989) {
      const int64_t magnitude = a < 0 ? -a : a;
      if (magnitude < band.minimum) {
        continue;
      }
      for (int k = -128; k <= 128; k++) {
        const scalar b = static_cast<scalar>(magnitude * k / 128);
        double expected = std::atan2(real(b), real(static_cast<scalar>(a)));
        if (b == 0 && a < 0) {
          expected = -M_PI;
        }
        worst = std::max(worst, std::fabs(real(FPArcTan2(static_cast<scalar>(a), b)) - expected));
      }
    }
    EXPECT_LE(worst * 65536, band.bound) << "|a| >= " << band.minimum;
  }
}
