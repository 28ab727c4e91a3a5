#include <gtest/gtest.h>

#include <vector>

#include "FixedPointMath.h"
#include "FixedPointWide.h"

// The wide forms agree with the 32-bit helpers bit for bit wherever those do
// not overflow, and give the true value where they do.
TEST(FixedPointWideTest, AgreesWhereThe32BitFormIsExact) {
  const scalar values[] = {0, 1, -1, 63, 64, -65, 0x8000, 0x10000, -0x10000, 0x12345, -0x3fffff, 0x1ffffff, -0x1ffffff, 0x7fffff};
  for (scalar a : values) {
    for (scalar b : values) {
      const scalar64 product = scalar64(a >> 6) * (b >> 6);
      if (product >= INT32_MIN && product <= INT32_MAX) {
        EXPECT_EQ(FPMulWide(a, b), FPMul(a, b)) << a << " " << b;
      }
      // The pre-shifted form is FPMul itself, wrap included.
      EXPECT_EQ(FPMulShifted(a >> FPMulOperandShift, b >> FPMulOperandShift), FPMul(a, b)) << a << " " << b;
      if (a >= -(1 << 25) && a < (1 << 25)) {
        EXPECT_EQ(FPDivWide(a, b), FPDiv(a, b)) << a << " " << b;
      }
      if (a >= -(1 << 23) && a < (1 << 23)) {
        EXPECT_EQ(FPHighPrecDivWide(a, b), FPHighPrecDiv(a, b)) << a << " " << b;
      }
    }
  }
}

TEST(FixedPointWideTest, TrueValueWhereThe32BitFormOverflows) {
  EXPECT_EQ(FPDivWide(FPInt(-1600), FPInt(800)), FPInt(-2));
  EXPECT_NE(FPDiv(FPInt(-1600), FPInt(800)), FPInt(-2));
  EXPECT_EQ(FPMulWide(FPInt(1000), FPInt(16)), FPInt(16000));
  EXPECT_EQ(FPHighPrecDivWide(FPInt(-200), -4194304), FPInt(400));
  EXPECT_EQ(FPDivWide(FPInt(5), 63), FP_DIV_SATURATED);
  EXPECT_EQ(FPDivWide(FPInt(-5), 0), -FP_DIV_SATURATED);
}

// The reciprocal must agree with the / operator for every dividend and
// divisor, inside the range it multiplies and outside it.
TEST(FixedPointWideTest, ReciprocalDivisorMatchesDivision) {
  uint64_t seed = 0x9e3779b97f4a7c15ull;
  auto next = [&]() {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return seed;
  };
  std::vector<scalar64> divisors = {1, -1, 2, -2, 3, 7, 1023, 1024, 1025, 65535, 65536, (1 << 24) - 1, 1 << 24,
                                    -((1 << 24) - 1), 1 << 30, INT32_MAX, INT32_MIN};
  std::vector<scalar64> dividends = {0, 1, -1, 2, 1023, 1024, -1024, (scalar64(1) << 40) - 1, -((scalar64(1) << 40) - 1),
                                     scalar64(1) << 40, INT32_MAX, INT32_MIN, scalar64(INT32_MAX) * 256,
                                     scalar64(INT32_MIN) * 256};
  for (int i = 0; i < 200; i++) divisors.push_back(scalar64(next() % (1 << 25)) - (1 << 24));
  for (int i = 0; i < 2000; i++) dividends.push_back(scalar64(next() % (scalar64(1) << 42)) - (scalar64(1) << 41));
  for (scalar64 d : divisors) {
    if (d == 0) continue;
    const ReciprocalDivisor r(d);
    for (scalar64 n : dividends) ASSERT_EQ(r.divide(n), n / d) << n << " / " << d;
    // Multiples of d and their neighbours, where a rounding error would show.
    for (scalar64 k : {scalar64(1), scalar64(3), scalar64(1000), scalar64(1) << 15}) {
      for (scalar64 off : {scalar64(-1), scalar64(0), scalar64(1)}) {
        const scalar64 n = k * d + off;
        ASSERT_EQ(r.divide(n), n / d) << n << " / " << d;
        ASSERT_EQ(r.divide(-n), -n / d) << -n << " / " << d;
      }
    }
  }
}

// The high half of a 64 x 64-bit product from its 32-bit parts (the browser's
// way) equals the machine's 128-bit product: at the carries' edges and at random.
TEST(FixedPointWideTest, HighHalfOfPartsIsTheWideProducts) {
  std::vector<uint64_t> values = {0, 1, 2, 0xffffffffull, 0x100000000ull, 0x100000001ull, 0x7fffffffffffffffull,
                                  0x8000000000000000ull, 0xffffffff00000000ull, 0xfffffffffffffffeull, UINT64_MAX};
  uint64_t seed = 0x2545f4914f6cdd1dull;
  for (int i = 0; i < 300; i++) {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    values.push_back(seed);
  }
  for (uint64_t a : values) {
    for (uint64_t b : values) {
      const uint64_t wide = static_cast<uint64_t>((static_cast<unsigned __int128>(a) * b) >> 64);
      ASSERT_EQ(FixedPointDetail::MulHighOfParts(a, b), wide) << a << " * " << b;
      ASSERT_EQ(FixedPointDetail::MulHigh(a, b), wide) << a << " * " << b;
    }
  }
}
