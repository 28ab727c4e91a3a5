// Fixed-point numbers: the one number type of geometry, physics and rendering.
//
// Conventions used everywhere in the game:
// - `scalar` is signed 16.16 fixed point: 0x10000 is 1.0, the raw value 1 is
//   1/65536. `scalar64` is the 64-bit intermediate for full products and
//   pre-shifted dividends.
// - Angles are scalars in radians; 2*PI is 411774 (exactly twice PI), so a full
//   turn is reduced with FPMod(angle, TWO_PI).
// - World space: x and z span the ground, y points up. Screen space: x right,
//   y down.
// - >> on a negative value is an arithmetic shift (rounds toward minus
//   infinity); / truncates toward zero. Sums and products wrap in 32-bit two's
//   complement. The wrap and the dropped bits are part of the results every
//   caller relies on, so they are spelled out here through unsigned and 64-bit
//   arithmetic: the compiler may not treat a wrapping product as undefined.
// - FPMul drops the low 6 bits of each operand so the product fits 32 bits:
//   it wraps once the real product reaches about 2048.0. FPDiv needs a
//   dividend below 512.0 and a divisor of 64 raw or more; a divisor that
//   vanishes after its shift saturates instead of trapping.
#pragma once

#include <cstdint>

typedef int32_t scalar;
typedef int64_t scalar64;

constexpr scalar PI = 0x3243f;             // 205887
constexpr scalar PI_OVER_2 = 0x1921f;      // 102943
constexpr scalar E = 0x2b7e1;              // 178145
constexpr scalar TWO_PI = 0x6487e;         // 411774, exactly PI + PI
constexpr scalar PI_PLUS_PI_OVER_2 = 0x4b65e;  // 308830

// What FPDiv and FPHighPrecDiv return when the divisor vanishes after its
// shift: the largest multiple of 16 (every quotient is one), with the sign of
// the dividend, and symmetric so that negating it stays exact.
constexpr scalar FP_DIV_SATURATED = 0x7ffffff0;

// 32-bit two's-complement arithmetic without undefined behaviour.
constexpr inline scalar WrapAdd(scalar a, scalar b) {
  return static_cast<scalar>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

constexpr inline scalar WrapSub(scalar a, scalar b) {
  return static_cast<scalar>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

constexpr inline scalar WrapNeg(scalar a) {
  return static_cast<scalar>(0u - static_cast<uint32_t>(a));
}

constexpr inline scalar WrapMul(scalar a, scalar b) {
  return static_cast<scalar>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// a << n for any sign, keeping the low 32 bits.
constexpr inline scalar WrapShl(scalar a, int n) {
  return static_cast<scalar>(static_cast<uint32_t>(a) << n);
}

constexpr inline scalar FPInt(int i) {
  return WrapShl(i, 16);
}

// FPMul's truncation, written once for every form of it: each operand drops
// its low FPMulOperandShift bits, the product its low FPMulProductShift bits.
// FPMulShifted takes operands already shifted (a transform shifts its cells
// once for a whole frame), FPMulWide64 (FixedPointWide.h) keeps the product in
// 64 bits; all three agree to the bit wherever the 32-bit product fits.
constexpr int FPMulOperandShift = 6;
constexpr int FPMulProductShift = 4;

constexpr inline scalar FPMulShifted(scalar a, scalar b) {
  return WrapMul(a, b) >> FPMulProductShift;
}

constexpr inline scalar FPMul(scalar a, scalar b) {
  return FPMulShifted(a >> FPMulOperandShift, b >> FPMulOperandShift);
}

namespace FixedPointDetail {

// n / d for the pre-shifted operands of the two divisions, then << 4. The
// quotient is taken in 64 bits because the one 32-bit quotient that does not
// fit (INT32_MIN / -1) traps on common hardware; it wraps like every other
// result. A zero divisor saturates by the sign of the original dividend.
constexpr inline scalar ShiftedQuotient(scalar dividend, scalar n, scalar d) {
  if (d == 0) {
    return dividend > 0 ? FP_DIV_SATURATED : dividend < 0 ? -FP_DIV_SATURATED : 0;
  }
  const scalar q = static_cast<scalar>(static_cast<uint32_t>(static_cast<scalar64>(n) / d));
  return WrapShl(q, 4);
}

}  // namespace FixedPointDetail

constexpr inline scalar FPDiv(scalar a, scalar b) {
  return FixedPointDetail::ShiftedQuotient(a, WrapShl(a, 6), b >> 6);
}

// The division of the perspective span set-up: b is a large inverse depth, so
// it can give up 11 bits while a keeps 8 more.
constexpr inline scalar FPHighPrecDiv(scalar a, scalar b) {
  return FixedPointDetail::ShiftedQuotient(a, WrapShl(a, 8), b >> 11);
}

// Eight Newton steps from (a + 1.0) / 2; good for 0 <= a < 512.0. It never
// reaches 0: FPSqrt(0) is 128 raw.
constexpr inline scalar FPSqrt(scalar a) {
  scalar r = WrapAdd(a, 0x10000) >> 1;
  for (int i = 0; i < 8; i++) {
    r = WrapAdd(r, FPDiv(a, r)) >> 1;
  }
  return r;
}

// Remainder in (0, m] for negative a and [0, m) otherwise: a negative multiple
// of m gives m, not 0. m must be positive; m == 0 gives 0 rather than a trap.
constexpr inline scalar FPMod(scalar a, scalar m) {
  if (m == 0) {
    return 0;
  }
  scalar s = static_cast<scalar>(static_cast<scalar64>(a) % m);
  if (a < 0) {
    s = WrapAdd(s, m);
  }
  return s;
}

constexpr inline scalar FPAbs(scalar a) {
  return a < 0 ? WrapNeg(a) : a;
}

// The integer 1 or -1, not a scalar; zero counts as negative.
constexpr inline int FPSgn(scalar a) {
  return a > 0 ? 1 : -1;
}

// Polynomial trigonometry. FPSin and FPCos take -PI_OVER_2 .. TWO_PI, FPTan
// about -PI/4 .. PI/4, FPArcTan -1.0 .. 1.0, FPArcSin and FPArcCos 0 .. 1.0.
// FPArcTan2(a, b) is the angle of the point (x = a, y = b), accurate while
// |b| <= |a|; callers that need the full circle swap the arguments.
scalar FPSin(scalar f);
scalar FPCos(scalar f);
scalar FPTan(scalar f);
scalar FPArcTan(scalar f);
scalar FPArcSin(scalar f);
scalar FPArcCos(scalar f);
scalar FPArcTan2(scalar a, scalar b);
