// A 4x4 affine transform of 16.16 scalars.
//
// Row-major: the cell in row r, column c is m[r*4 + c]. Vectors are columns
// and transform as M*v; the translation is the fourth column (m[3], m[7],
// m[11]) and the bottom row stays (0, 0, 0, 1.0). A * B applies A first and B
// second (conventionally B*A), so T * R translates, then rotates. Every product
// is an FPMul with its truncation; sums wrap.
#pragma once

#include "FixedPointMath.h"
#include "FixedPointVector.h"

class Matrix {
public:
  scalar m[16];

  Matrix() { makeIdentity(); }
  // A null source gives the identity.
  explicit Matrix(const Matrix* b) {
    if (b) {
      *this = *b;
    } else {
      makeIdentity();
    }
  }

  // Indices outside the matrix read as 0 and are not written.
  scalar cell(int row, int column) const {
    return static_cast<unsigned>(row) < 4 && static_cast<unsigned>(column) < 4 ? m[row * 4 + column] : 0;
  }
  // A flat index 0 .. 15, not a row and column.
  void setCell(int i, int v) {
    if (static_cast<unsigned>(i) < 16) {
      m[i] = v;
    }
  }
  scalar operator[](unsigned int i) const { return i < 16 ? m[i] : 0; }

  Matrix makeIdentity() {
    for (int i = 0; i < 16; i++) {
      m[i] = (i % 5 == 0) ? 0x10000 : 0;
    }
    return *this;
  }

  Vector getTranslation() const { return Vector(m[3], m[7], m[11]); }
  // The first three cells of a row or column 0 .. 3; others read as zero and
  // are not written.
  Vector getRow(int row) const;
  void setRow(int row, const Vector& v);
  Vector getColumn(int column) const;
  void setColumn(int column, const Vector& v);

  // This applied first, then b.
  Matrix operator*(const Matrix& b) const;
  Matrix operator*=(const Matrix& b) { return *this = *this * b; }

  // Points: the bottom row is ignored, there is no division.
  Vector operator*(const Vector& v) const {
    return Vector(row3(0, v, m[3]), row3(1, v, m[7]), row3(2, v, m[11]));
  }
  // Directions: the translation is left out.
  Vector mul3x3(const Vector& v) const { return Vector(row3(0, v, 0), row3(1, v, 0), row3(2, v, 0)); }

  // Every one of the 16 cells scaled, bottom row included.
  Matrix operator*(int s) const;

  // Identity with the upper-left 3x3 block transposed: the inverse of a pure rotation.
  Matrix transpose3x3() const;

  // Each make... overwrites the whole matrix and returns a copy.
  Matrix makeTranslation(const Vector& direction);
  Matrix makeScaling(const Vector& scale);
  // Applied as M*v this turns v about the axis by -angle in a right-handed
  // frame (the transpose of the usual rotation matrix).
  Matrix makeRotation(const Vector& axis, int angle);
  // The same about the axis through origin.
  Matrix makeRotation(const Vector& origin, const Vector& axis, int angle);
  // Columns px, py, pz: pz along zdirection, py the part of the rolled up
  // vector (sin angle, -cos angle, 0) perpendicular to it, px = py x pz.
  Matrix makeLookAt(const Vector& zdirection, int angle);

private:
  scalar row3(int r, const Vector& v, scalar add) const {
    return WrapAdd(WrapAdd(WrapAdd(FPMul(m[r * 4], v.x), FPMul(m[r * 4 + 1], v.y)), FPMul(m[r * 4 + 2], v.z)), add);
  }
};
