/*
 * Checks matrix products and look-at axes exactly, including the precision that a multiplication
 * costs even with the identity.
 */
#include <gtest/gtest.h>

#include "FixedPointMatrix.h"

TEST(FixedPointMatrixTest, IdentityClearsLowSixBits) {
  const Matrix identity;
  // Clearing rounds towards minus infinity, so -0x12345 moves away from zero to -0x12380.
  EXPECT_EQ(identity * Vector(0x12345, -0x12345, 63), Vector(0x12340, -0x12380, 0));
}

TEST(FixedPointMatrixTest, TranslationMovesPointsNotDirections) {
  Matrix t;
  t.makeTranslation(Vector(0x10000, 0x20000, 0x30000));
  EXPECT_EQ(t * Vector(0, 0, 0), Vector(0x10000, 0x20000, 0x30000));
  EXPECT_EQ(t.mul3x3(Vector(0, 0, 0)), Vector(0, 0, 0));
}

TEST(FixedPointMatrixTest, LookAtAlongZ) {
  Matrix m;
  m.makeLookAt(Vector(0, 0, 0x10000), 0);
  EXPECT_EQ(m.getColumn(0), Vector(-0x10000, 0, 0));
  EXPECT_EQ(m.getColumn(1), Vector(0, -0x10000, 0));
  EXPECT_EQ(m.getColumn(2), Vector(0, 0, 0x10000));
}

// A cross product of this direction with the y axis would be zero, yet the columns must still be
// perpendicular unit axes.
TEST(FixedPointMatrixTest, LookAtAlongUpFallsBack) {
  Matrix m;
  m.makeLookAt(Vector(0, 0x10000, 0), 0);
  EXPECT_EQ(m.getColumn(0), Vector(0, 0, 0x10000));
  EXPECT_EQ(m.getColumn(1), Vector(0x10000, 0, 0));
  EXPECT_EQ(m.getColumn(2), Vector(0, 0x10000, 0));
}
