/*
 * Cross product and in-place normalisation in truncating fixed point.
 */
#include "FixedPointVector.h"

Vector Vector::cross(const Vector& b) const {
  return Vector(WrapSub(FPMul(y, b.z), FPMul(z, b.y)),
                WrapSub(FPMul(z, b.x), FPMul(x, b.z)),
                WrapSub(FPMul(x, b.y), FPMul(y, b.x)));
}

Vector Vector::normalize() {
  const scalar len = length();
  // A zero vector has length 128 raw, so it is divided too and stays zero.
  if (len != 0) {
    x = FPDiv(x, len);
    y = FPDiv(y, len);
    z = FPDiv(z, len);
  }
  return *this;
}
