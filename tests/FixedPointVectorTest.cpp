/*
 * Pins vector indexing, the right-handed cross product, and the rounding in length and normalize.
 */
#include <gtest/gtest.h>

#include "FixedPointVector.h"

TEST(FixedPointVectorTest, IndexOutsideReadsZero) {
  const Vector v(1, 2, 3);
  EXPECT_EQ(v[0], 1);
  EXPECT_EQ(v[1], 2);
  EXPECT_EQ(v[2], 3);
  EXPECT_EQ(v[3], 0);
  EXPECT_EQ(v[-1], 0);
}

TEST(FixedPointVectorTest, CrossOfUnitAxes) {
  EXPECT_EQ(Vector(0x10000, 0, 0).cross(Vector(0, 0x10000, 0)), Vector(0, 0, 0x10000));
}

TEST(FixedPointVectorTest, LengthAndNormalizeOfThreeFourFive) {
  Vector v(0x30000, 0x40000, 0);
  EXPECT_EQ(v.length(), 0x50001);
  // The fifths 0.6 and 0.8 are cut to multiples of 16: 0x9999 becomes 0x9990.
  EXPECT_EQ(v.normalize(), Vector(0x9990, 0xccc0, 0));
  // normalize also changes the vector itself.
  EXPECT_EQ(v, Vector(0x9990, 0xccc0, 0));
}
