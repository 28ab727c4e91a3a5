/*
 * Builds and combines 4x4 fixed-point transforms. Translation, scaling, axis rotation and look-at
 * start from the identity and overwrite only the cells they need, which keeps the bottom row
 * intact. Rotation about a point multiplies three such matrices.
 */
#include "FixedPointMatrix.h"

Vector Matrix::getRow(int row) const {
  // The cast turns a negative index into a large unsigned value (-1 becomes 4294967295), so one
  // comparison rejects both ends.
  if (static_cast<unsigned>(row) >= 4) {
    return Vector(0, 0, 0);
  }
  return Vector(m[row * 4], m[row * 4 + 1], m[row * 4 + 2]);
}

void Matrix::setRow(int row, const Vector& v) {
  if (static_cast<unsigned>(row) >= 4) {
    return;
  }
  m[row * 4] = v.x;
  m[row * 4 + 1] = v.y;
  m[row * 4 + 2] = v.z;
}

Vector Matrix::getColumn(int column) const {
  if (static_cast<unsigned>(column) >= 4) {
    return Vector(0, 0, 0);
  }
  return Vector(m[column], m[4 + column], m[8 + column]);
}

void Matrix::setColumn(int column, const Vector& v) {
  if (static_cast<unsigned>(column) >= 4) {
    return;
  }
  m[column] = v.x;
  m[4 + column] = v.y;
  m[8 + column] = v.z;
}

Matrix Matrix::operator*(const Matrix& b) const {
  Matrix r;
  for (int j = 0; j < 4; j++) {
    for (int i = 0; i < 4; i++) {
      scalar sum = 0;
      for (int k = 0; k < 4; k++) {
        // Row j of b times column i of this matrix, so this matrix acts on a column vector first.
        sum = WrapAdd(sum, FPMul(m[k * 4 + i], b.m[j * 4 + k]));
      }
      r.m[j * 4 + i] = sum;
    }
  }
  return r;
}

Matrix Matrix::operator*(int s) const {
  Matrix r;
  for (int i = 0; i < 16; i++) {
    r.m[i] = FPMul(m[i], s);
  }
  return r;
}

Matrix Matrix::transpose3x3() const {
  Matrix r;
  for (int row = 0; row < 3; row++) {
    for (int column = 0; column < 3; column++) {
      r.m[row * 4 + column] = m[column * 4 + row];
    }
  }
  return r;
}

Matrix Matrix::makeTranslation(const Vector& direction) {
  makeIdentity();
  setColumn(3, direction);
  return *this;
}

Matrix Matrix::makeScaling(const Vector& scale) {
  makeIdentity();
  m[0] = scale.x;
  m[5] = scale.y;
  m[10] = scale.z;
  return *this;
}

Matrix Matrix::makeRotation(const Vector& _axis, int angle) {
  Vector axis = _axis;
  // The cell formulas need a unit axis. A zero axis stays zero, which leaves cos(angle) on the
  // diagonal and 0 elsewhere in the 3x3 block.
  axis.normalize();
  const scalar x = axis.x, y = axis.y, z = axis.z;
  const scalar s = FPSin(angle);
  const scalar c = FPCos(angle);
  const scalar t = WrapSub(0x10000, c);
  // t*a*b is FPMul(FPMul(a, b), t); s*a is FPMul(s, a).
  auto tab = [t](scalar a, scalar b) { return FPMul(FPMul(a, b), t); };
  const scalar sx = FPMul(s, x), sy = FPMul(s, y), sz = FPMul(s, z);

  makeIdentity();
  m[0] = WrapAdd(tab(x, x), c);
  m[1] = WrapAdd(tab(x, y), sz);
  m[2] = WrapSub(tab(x, z), sy);
  m[4] = WrapSub(tab(x, y), sz);
  m[5] = WrapAdd(tab(y, y), c);
  m[6] = WrapAdd(tab(y, z), sx);
  m[8] = WrapAdd(tab(x, z), sy);
  m[9] = WrapSub(tab(y, z), sx);
  m[10] = WrapAdd(tab(z, z), c);
  return *this;
}

Matrix Matrix::makeRotation(const Vector& origin, const Vector& axis, int angle) {
  Matrix trans1, rot, trans2;
  // The left factor applies first: origin moves to zero, the rotation turns about it, then origin
  // moves back.
  trans1.makeTranslation(-origin);
  rot.makeRotation(axis, angle);
  trans2.makeTranslation(origin);
  return *this = (trans1 * rot) * trans2;
}

Matrix Matrix::makeLookAt(const Vector& zdirection, int angle) {
  makeIdentity();
  const Vector worldUp(FPSin(angle), WrapNeg(FPCos(angle)), 0);
  Vector pz = zdirection;
  pz.normalize();
  Vector py = worldUp - pz * pz.dot(worldUp);
  py.normalize();
  // A direction parallel to the up vector can leave no perpendicular part: for (0, -1.0, 0) at
  // angle 0, py is zero, the x axis replaces it and px becomes (0, 0, -1.0).
  if (!py.nonzero()) {
    py = Vector(0x10000, 0, 0);
  }
  const Vector px = py.cross(pz);
  setColumn(0, px);
  setColumn(1, py);
  setColumn(2, pz);
  return *this;
}
