// Three 16.16 scalars: a position, direction or velocity. Every product is an
// FPMul and every quotient an FPDiv, with their truncations; sums wrap.
#pragma once

#include "FixedPointMath.h"

class Vector {
public:
  scalar x, y, z;

  // Left uninitialised: vertex arrays are filled right after they are made.
  // Write Vector{} for a zero vector.
  Vector() = default;
  Vector(int x, int y, int z) : x(x), y(y), z(z) {}

  void set(int nx, int ny, int nz) {
    x = nx;
    y = ny;
    z = nz;
  }

  bool operator==(const Vector& b) const { return x == b.x && y == b.y && z == b.z; }

  Vector operator+(const Vector& b) const { return Vector(WrapAdd(x, b.x), WrapAdd(y, b.y), WrapAdd(z, b.z)); }
  Vector operator-(const Vector& b) const { return Vector(WrapSub(x, b.x), WrapSub(y, b.y), WrapSub(z, b.z)); }
  Vector operator-() const { return Vector(WrapNeg(x), WrapNeg(y), WrapNeg(z)); }

  // 0, 1, 2 pick x, y, z; any other index reads as 0.
  scalar operator[](int i) const { return i == 0 ? x : i == 1 ? y : i == 2 ? z : 0; }

  Vector operator+=(const Vector& b) { return *this = *this + b; }
  Vector operator-=(const Vector& b) { return *this = *this - b; }
  Vector operator*=(int s) { return *this = *this * s; }
  Vector operator/=(int s) { return *this = *this / s; }

  // Component-wise product.
  Vector operator*(const Vector& b) const { return Vector(FPMul(x, b.x), FPMul(y, b.y), FPMul(z, b.z)); }
  Vector operator*(int f) const { return Vector(FPMul(x, f), FPMul(y, f), FPMul(z, f)); }
  // A divisor of 0 .. 63 raw saturates each component by its sign (see FPDiv).
  Vector operator/(int f) const { return Vector(FPDiv(x, f), FPDiv(y, f), FPDiv(z, f)); }

  scalar dot(const Vector& b) const { return WrapAdd(WrapAdd(FPMul(x, b.x), FPMul(y, b.y)), FPMul(z, b.z)); }
  Vector cross(const Vector& b) const;

  // Overflows once a component reaches about 45.25.
  scalar lengthSquared() const { return dot(*this); }
  // Exact while lengthSquared() stays below 512.0; the zero vector has length 128 raw.
  scalar length() const { return FPSqrt(lengthSquared()); }
  scalar manhattanNorm() const { return WrapAdd(WrapAdd(FPAbs(x), FPAbs(y)), FPAbs(z)); }

  // In place; the zero vector stays zero.
  Vector normalize();

  bool nonzero() const { return x != 0 || y != 0 || z != 0; }
  // No component negative: the zero vector is positive.
  bool positive() const { return x >= 0 && y >= 0 && z >= 0; }
};
