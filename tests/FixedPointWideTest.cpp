#include <gtest/gtest.h>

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
