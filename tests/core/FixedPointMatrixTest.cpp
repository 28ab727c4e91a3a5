#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "FixedPointMatrix.h"

namespace {

constexpr scalar kOne = 0x10000;

Matrix fromCells(const scalar (&cells)[16]) {
  Matrix r;
  for (int i = 0; i < 16; i++) {
    r.setCell(i, cells[i]);
  }
  return r;
}

void expectCells(const Matrix& actual, const scalar (&expected)[16]) {
  for (int i = 0; i < 16; i++) {
    EXPECT_EQ(actual.m[i], expected[i]) << "cell " << i;
  }
}

// A matrix with a cell of every kind: low bits set, negative, translation.
const scalar kOdd[16] = {0x12345, -0x12345, 63, -1,       //
                         0x10000, 0x20040, -64, 0x30000,  //
                         7, -0x8001, 0x7fff, -0x40000,    //
                         0, 0, 0, 0x10000};

}  // namespace

TEST(FixedPointMatrixTest, DefaultIsIdentity) {
  const Matrix identity;
  expectCells(identity, {kOne, 0, 0, 0, 0, kOne, 0, 0, 0, 0, kOne, 0, 0, 0, 0, kOne});
  Matrix m = fromCells(kOdd);
  EXPECT_EQ(m.makeIdentity().m[5], kOne);
  expectCells(m, {kOne, 0, 0, 0, 0, kOne, 0, 0, 0, 0, kOne, 0, 0, 0, 0, kOne});
}

TEST(FixedPointMatrixTest, CopyFromPointer) {
  const Matrix source = fromCells(kOdd);
  expectCells(Matrix(&source), kOdd);
  const Matrix* none = nullptr;
  expectCells(Matrix(none), {kOne, 0, 0, 0, 0, kOne, 0, 0, 0, 0, kOne, 0, 0, 0, 0, kOne});
}

TEST(FixedPointMatrixTest, CellAccess) {
  Matrix m;
  m.setCell(5, 1234);  // a flat index: row 1, column 1
  EXPECT_EQ(m.cell(1, 1), 1234);
  EXPECT_EQ(m[5], 1234);
  m.setCell(7, -9);
  EXPECT_EQ(m.cell(1, 3), -9);
  EXPECT_EQ(m[7], -9);
  EXPECT_EQ(m.cell(3, 3), kOne);
  // Outside the matrix: reads give 0, writes are dropped.
  const Matrix before = m;
  m.setCell(16, 99);
  m.setCell(-1, 99);
  expectCells(m, before.m);
  EXPECT_EQ(m.cell(4, 0), 0);
  EXPECT_EQ(m.cell(0, 4), 0);
  EXPECT_EQ(m.cell(-1, 0), 0);
  EXPECT_EQ(m[16], 0);
  EXPECT_EQ(m[0xffffffffu], 0);
}

TEST(FixedPointMatrixTest, RowsColumnsAndTranslation) {
  Matrix m = fromCells(kOdd);
  EXPECT_EQ(m.getTranslation(), Vector(-1, 0x30000, -0x40000));
  EXPECT_EQ(m.getRow(0), Vector(0x12345, -0x12345, 63));
  EXPECT_EQ(m.getRow(2), Vector(7, -0x8001, 0x7fff));
  EXPECT_EQ(m.getRow(3), Vector(0, 0, 0));
  EXPECT_EQ(m.getColumn(1), Vector(-0x12345, 0x20040, -0x8001));
  EXPECT_EQ(m.getColumn(3), Vector(-1, 0x30000, -0x40000));

  m.setRow(1, Vector(1, 2, 3));
  EXPECT_EQ(m.m[4], 1);
  EXPECT_EQ(m.m[5], 2);
  EXPECT_EQ(m.m[6], 3);
  EXPECT_EQ(m.m[7], 0x30000);  // the fourth cell of the row is untouched
  m.setColumn(2, Vector(4, 5, 6));
  EXPECT_EQ(m.m[2], 4);
  EXPECT_EQ(m.m[6], 5);
  EXPECT_EQ(m.m[10], 6);
  EXPECT_EQ(m.m[14], 0);  // ... and so is the bottom cell of the column

  // Rows and columns outside 0 .. 3 read as zero and are not written.
  const Matrix before = m;
  EXPECT_EQ(m.getRow(4), Vector(0, 0, 0));
  EXPECT_EQ(m.getColumn(-1), Vector(0, 0, 0));
  m.setRow(4, Vector(9, 9, 9));
  m.setRow(-1, Vector(9, 9, 9));
  m.setColumn(4, Vector(9, 9, 9));
  m.setColumn(-1, Vector(9, 9, 9));
  expectCells(m, before.m);
}

// 1.0 * c is FPMul(0x10000, c) = (c >> 6) << 6.
TEST(FixedPointMatrixTest, IdentityClearsLowSixBits) {
  const Matrix identity;
  EXPECT_EQ(identity * Vector(0x12345, -0x12345, 63), Vector(0x12340, -0x12380, 0));
  EXPECT_EQ(identity.mul3x3(Vector(0x12345, -0x12345, 63)), Vector(0x12340, -0x12380, 0));
  expectCells(identity * fromCells(kOdd), {0x12340, -0x12380, 0, -64,     //
                                           0x10000, 0x20040, -64, 0x30000,  //
                                           0, -0x8040, 0x7fc0, -0x40000,    //
                                           0, 0, 0, 0x10000});
  expectCells(fromCells(kOdd) * identity, {0x12340, -0x12380, 0, -64,     //
                                           0x10000, 0x20040, -64, 0x30000,  //
                                           0, -0x8040, 0x7fc0, -0x40000,    //
                                           0, 0, 0, 0x10000});
}

TEST(FixedPointMatrixTest, TranslationMovesPointsNotDirections) {
  Matrix t;
  EXPECT_EQ(t.makeTranslation(Vector(kOne, 2 * kOne, 3 * kOne)).m[7], 2 * kOne);
  EXPECT_EQ(t * Vector(0, 0, 0), Vector(kOne, 2 * kOne, 3 * kOne));
  EXPECT_EQ(t.mul3x3(Vector(0, 0, 0)), Vector(0, 0, 0));
  EXPECT_EQ(t * Vector(kOne, -kOne, 0), Vector(2 * kOne, kOne, 3 * kOne));
  EXPECT_EQ(t.mul3x3(Vector(kOne, -kOne, 0)), Vector(kOne, -kOne, 0));
}

TEST(FixedPointMatrixTest, Scaling) {
  Matrix s = fromCells(kOdd);
  s.makeScaling(Vector(2 * kOne, 3 * kOne, -kOne));
  expectCells(s, {2 * kOne, 0, 0, 0, 0, 3 * kOne, 0, 0, 0, 0, -kOne, 0, 0, 0, 0, kOne});
  EXPECT_EQ(s * Vector(kOne, kOne, kOne), Vector(2 * kOne, 3 * kOne, -kOne));
}

// A * B applies A first, then B.
TEST(FixedPointMatrixTest, ProductAppliesLeftFirst) {
  Matrix scale, move;
  scale.makeScaling(Vector(2 * kOne, 3 * kOne, 4 * kOne));
  move.makeTranslation(Vector(kOne, 2 * kOne, 3 * kOne));
  // Scale, then move: the translation stays as it is.
  expectCells(scale * move, {2 * kOne, 0, 0, kOne, 0, 3 * kOne, 0, 2 * kOne, 0, 0, 4 * kOne, 3 * kOne, 0, 0, 0, kOne});
  // Move, then scale: the translation is scaled too.
  expectCells(move * scale,
              {2 * kOne, 0, 0, 2 * kOne, 0, 3 * kOne, 0, 6 * kOne, 0, 0, 4 * kOne, 12 * kOne, 0, 0, 0, kOne});
  const Vector v(kOne, kOne, kOne);
  EXPECT_EQ((move * scale) * v, scale * (move * v));
  EXPECT_EQ((scale * move) * v, move * (scale * v));

  Matrix m = move;
  EXPECT_EQ((m *= scale).m[11], 12 * kOne);
  expectCells(m, (move * scale).m);
}

TEST(FixedPointMatrixTest, ScalarProductScalesEveryCell) {
  const Matrix identity;
  expectCells(identity * 0x8000, {0x8000, 0, 0, 0, 0, 0x8000, 0, 0, 0, 0, 0x8000, 0, 0, 0, 0, 0x8000});
  expectCells(fromCells(kOdd) * kOne, (Matrix() * fromCells(kOdd)).m);
}

TEST(FixedPointMatrixTest, Transpose3x3) {
  const Matrix m = fromCells(kOdd);
  expectCells(m.transpose3x3(), {0x12345, 0x10000, 7, 0,     //
                                 -0x12345, 0x20040, -0x8001, 0,  //
                                 63, -64, 0x7fff, 0,         //
                                 0, 0, 0, 0x10000});
  expectCells(m, kOdd);  // unchanged
}

// makeRotation turns by -angle in a right-handed frame: about z by PI/2 takes
// x to about -y. Cells checked against the formulas worked by hand
// (c = FPCos(PI/2) = -746, s = FPSin(PI/2) = 64923, FPMul(s, 1.0) = 0xfd80).
TEST(FixedPointMatrixTest, RotationAboutAnAxis) {
  Matrix r;
  r.makeRotation(Vector(0, 0, kOne), PI_OVER_2);
  expectCells(r, {-746, 0xfd80, 0, 0, -0xfd80, -746, 0, 0, 0, 0, 0xffd6, 0, 0, 0, 0, kOne});
  EXPECT_EQ(r * Vector(kOne, 0, 0), Vector(-0x300, -0xfd80, 0));  // about (0, -1.0, 0)

  // The axis is normalised first: its length does not matter.
  Matrix longer;
  longer.makeRotation(Vector(0, 0, 2 * kOne), PI_OVER_2);
  expectCells(longer, r.m);

  Matrix y;
  y.makeRotation(Vector(0, kOne, 0), PI_OVER_2);
  expectCells(y, {-746, 0, -0xfd80, 0, 0, 0xffd6, 0, 0, 0xfd80, 0, -746, 0, 0, 0, 0, kOne});
  EXPECT_EQ(y * Vector(0, 0, kOne), Vector(-0xfd80, 0, -0x300));

  Matrix half;
  half.makeRotation(Vector(kOne, 0, 0), PI);
  expectCells(half, {kOne, 0, 0, 0, 0, -kOne, 0, 0, 0, 0, -kOne, 0, 0, 0, 0, kOne});

  // Angle 0 is the identity exactly (s = 0, t = 0).
  Matrix none;
  none.makeRotation(Vector(0x3000, -0x20000, 0x7000), 0);
  expectCells(none, Matrix().m);
}

TEST(FixedPointMatrixTest, RotationAboutAPoint) {
  Matrix r;
  r.makeRotation(Vector(2 * kOne, 3 * kOne, 0), Vector(0, 0, kOne), PI_OVER_2);
  expectCells(r, {-0x300, 0xfd80, 0, -0xf280, -0xfd80, -0x300, 0, 0x50400, 0, 0, 0xffc0, 0, 0, 0, 0, kOne});
  // (3, 3, 0) is one unit along x from the centre: it goes to about (2, 2, 0).
  EXPECT_EQ(r * Vector(3 * kOne, 3 * kOne, 0), Vector(0x1fd00, 0x20280, 0));
}

// (T * R) v equals R (T v) up to the truncation of the single products; for
// these inputs not even that differs.
TEST(FixedPointMatrixTest, TranslateThenRotate) {
  Matrix t, r;
  t.makeTranslation(Vector(kOne, 0, 0));
  r.makeRotation(Vector(0, 0, kOne), PI_OVER_2);
  EXPECT_EQ((t * r) * Vector(0, 0, 0), Vector(-0x300, -0xfd80, 0));
  EXPECT_EQ((t * r) * Vector(0, 0, 0), r * (t * Vector(0, 0, 0)));
  EXPECT_EQ((t * r) * Vector(kOne, 2 * kOne, 3 * kOne), Vector(0x1f500, -0x20100, 0x2ff40));
  EXPECT_EQ((t * r) * Vector(kOne, 2 * kOne, 3 * kOne), r * (t * Vector(kOne, 2 * kOne, 3 * kOne)));

  std::mt19937 engine(5);
  for (int i = 0; i < 2000; i++) {
    const auto small = [&engine] { return static_cast<scalar>(engine() % 0x100000) - 0x80000; };  // +-8.0
    const Vector axis(small(), small(), small());
    if (!axis.nonzero()) {
      continue;
    }
    t.makeTranslation(Vector(small(), small(), small()));
    r.makeRotation(axis, static_cast<scalar>(engine() % TWO_PI));
    const Vector v(small(), small(), small());
    const Vector composed = (t * r) * v;
    const Vector stepwise = r * (t * v);
    for (int c = 0; c < 3; c++) {
      ASSERT_NEAR(composed[c], stepwise[c], 64) << i;  // a few dropped low bits, not more
    }
  }
}

// Rotations from the polynomials are orthonormal to within their accuracy:
// R times its transpose is the identity. Measured over these random axes and
// angles: at most 0.0257 off in any cell, about twice FPCos's own error.
TEST(FixedPointMatrixTest, RotationsAreNearlyOrthonormal) {
  std::mt19937 engine(3);
  double worst = 0;
  for (int i = 0; i < 2000; i++) {
    const auto component = [&engine] { return static_cast<scalar>(engine() % 0x40000) - 0x20000; };
    const Vector axis(component(), component(), component());
    if (axis.manhattanNorm() < 0x4000) {
      continue;
    }
    Matrix r;
    r.makeRotation(axis, static_cast<scalar>(engine() % TWO_PI));
    const Matrix product = r * r.transpose3x3();
    for (int cell = 0; cell < 16; cell++) {
      worst = std::max(worst, std::fabs(product.m[cell] - Matrix().m[cell]) / 65536.0);
    }
  }
  EXPECT_LE(worst, 0.0258);
}

TEST(FixedPointMatrixTest, LookAtAlongZ) {
  Matrix m;
  m.makeLookAt(Vector(0, 0, kOne), 0);
  EXPECT_EQ(m.getColumn(0), Vector(-kOne, 0, 0));
  EXPECT_EQ(m.getColumn(1), Vector(0, -kOne, 0));
  EXPECT_EQ(m.getColumn(2), Vector(0, 0, kOne));
  EXPECT_EQ(m.getColumn(3), Vector(0, 0, 0));
  EXPECT_EQ(m.getRow(3), Vector(0, 0, 0));
  EXPECT_EQ(m.m[15], kOne);
  // Its transpose maps the world direction back to local z.
  EXPECT_EQ(m.transpose3x3().mul3x3(Vector(0, 0, kOne)), Vector(0, 0, kOne));
}

// Looking straight along worldUp leaves nothing perpendicular: py falls back
// to (1.0, 0, 0) and the basis stays orthonormal.
TEST(FixedPointMatrixTest, LookAtAlongUpFallsBack) {
  Matrix m;
  m.makeLookAt(Vector(0, kOne, 0), 0);
  EXPECT_EQ(m.getColumn(0), Vector(0, 0, kOne));
  EXPECT_EQ(m.getColumn(1), Vector(kOne, 0, 0));
  EXPECT_EQ(m.getColumn(2), Vector(0, kOne, 0));

  m.makeLookAt(Vector(0, -3 * kOne, 0), 0);
  EXPECT_EQ(m.getColumn(0), Vector(0, 0, -kOne));
  EXPECT_EQ(m.getColumn(1), Vector(kOne, 0, 0));
  EXPECT_EQ(m.getColumn(2), Vector(0, -kOne, 0));
}

TEST(FixedPointMatrixTest, LookAtRolledAndDiagonal) {
  Matrix rolled;
  rolled.makeLookAt(Vector(0, 0, kOne), PI_OVER_2);  // up rolled to about +x
  EXPECT_EQ(rolled.getColumn(0), Vector(0x2c0, -kOne, 0));
  EXPECT_EQ(rolled.getColumn(1), Vector(0x10010, 0x2f0, 0));
  EXPECT_EQ(rolled.getColumn(2), Vector(0, 0, kOne));

  Matrix diagonal;
  diagonal.makeLookAt(Vector(kOne, 0, kOne), 0);
  EXPECT_EQ(diagonal.getColumn(0), Vector(-0xb500, 0, 0xb500));
  EXPECT_EQ(diagonal.getColumn(1), Vector(0, -kOne, 0));
  EXPECT_EQ(diagonal.getColumn(2), Vector(0xb500, 0, 0xb500));
}

// For any direction not too close to worldUp the three columns form an
// orthonormal basis with pz along the direction. Close to worldUp the
// perpendicular part of worldUp is short and FPDiv's truncated divisor makes
// py's length drift. Measured over these directions (at least 0.3 rad off
// worldUp): lengths and dot products at most 0.0106 off.
TEST(FixedPointMatrixTest, LookAtGivesAnOrthonormalBasis) {
  std::mt19937 engine(9);
  double worst = 0;
  int checked = 0;
  while (checked < 2000) {
    const auto component = [&engine] { return static_cast<scalar>(engine() % 0x100000) - 0x80000; };
    const Vector direction(component(), component(), component());
    const scalar angle = static_cast<scalar>(engine() % TWO_PI);
    const double dx = direction.x, dy = direction.y, dz = direction.z;
    const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
    const double along = (dx * std::sin(angle / 65536.0) - dy * std::cos(angle / 65536.0)) / length;
    if (length < 0x4000 || std::fabs(along) > std::cos(0.3)) {
      continue;
    }
    Matrix m;
    m.makeLookAt(direction, angle);
    const Vector px = m.getColumn(0), py = m.getColumn(1), pz = m.getColumn(2);
    const scalar values[] = {px.dot(px) - kOne, py.dot(py) - kOne, pz.dot(pz) - kOne,
                             px.dot(py), py.dot(pz), pz.dot(px)};
    for (scalar v : values) {
      worst = std::max(worst, std::fabs(v / 65536.0));
    }
    // pz points along the direction.
    ASSERT_GT(pz.dot(direction), 0) << checked;
    checked++;
  }
  EXPECT_LE(worst, 0.0106);
}
