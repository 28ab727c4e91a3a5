// Fixed-point helpers with a 64-bit intermediate, for the renderer's set-up.
//
// FPMul, FPDiv and FPHighPrecDiv keep their intermediates in 32 bits, which is
// exact for the game's default 176x208 screen but overflows on a larger one
// (an edge 600 pixels wide does not fit `a << 6`, a projection scale of 1000
// pixels times 1/z does not fit the pre-shifted product). These forms compute
// the same expression in 64 bits and keep the low 32 bits of the result: they
// return exactly what the 32-bit helper returns wherever its intermediate did
// not overflow, and the true value where it did. Only per-edge, per-span and
// per-vertex set-up uses them; no inner loop does.
#pragma once

#include <cstdint>

#include "FixedPointMath.h"

constexpr inline scalar WrapToScalar(scalar64 v) {
  return static_cast<scalar>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

// ((a >> 6) * (b >> 6)) >> 4, the product in 64 bits; an operand may itself
// be a 64-bit intermediate (a projection scale past 2048.0).
constexpr inline scalar64 FPMulWide64(scalar64 a, scalar64 b) {
  return ((a >> FPMulOperandShift) * (b >> FPMulOperandShift)) >> FPMulProductShift;
}

constexpr inline scalar FPMulWide(scalar a, scalar b) {
  return WrapToScalar(FPMulWide64(a, b));
}

namespace FixedPointDetail {

// (a << shift) / d << 4 in 64 bits; a vanished divisor saturates like FPDiv.
constexpr inline scalar WideShiftedQuotient(scalar a, int shift, scalar d) {
  if (d == 0) {
    return a > 0 ? FP_DIV_SATURATED : a < 0 ? -FP_DIV_SATURATED : 0;
  }
  const scalar64 n = static_cast<scalar64>(a) * (scalar64(1) << shift);
  // A 32-bit division where the dividend fits (the usual case) is cheaper.
  if (n > INT32_MIN && n <= INT32_MAX) return WrapToScalar(static_cast<scalar64>(static_cast<scalar>(n) / d) * 16);
  return WrapToScalar(n / d * 16);
}

}  // namespace FixedPointDetail

// ((a << 6) / (b >> 6)) << 4 with a 64-bit dividend.
constexpr inline scalar FPDivWide(scalar a, scalar b) {
  return FixedPointDetail::WideShiftedQuotient(a, 6, b >> 6);
}

// ((a << 8) / (b >> 11)) << 4 with a 64-bit dividend.
constexpr inline scalar FPHighPrecDivWide(scalar a, scalar b) {
  return FixedPointDetail::WideShiftedQuotient(a, 8, b >> 11);
}

namespace FixedPointDetail {
// The high 64 bits of the 128-bit product a * b, from its four 32-bit
// partial products (none of the sums can overflow).
constexpr inline uint64_t MulHighOfParts(uint64_t a, uint64_t b) {
  const uint64_t a0 = a & 0xffffffffu, a1 = a >> 32, b0 = b & 0xffffffffu, b1 = b >> 32;
  const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  const uint64_t middle = (p00 >> 32) + (p01 & 0xffffffffu) + (p10 & 0xffffffffu);
  return p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32);
}

// The same where the machine multiplies 64 by 64 bits into 128 in one
// instruction. WebAssembly has no such multiply: the compiler's 128-bit
// product is a library call there (a tenth of the browser's race frame), so
// it takes the parts.
constexpr inline uint64_t MulHigh(uint64_t a, uint64_t b) {
#if defined(__SIZEOF_INT128__) && !defined(__wasm__)
  return static_cast<uint64_t>((static_cast<unsigned __int128>(a) * b) >> 64);
#else
  return MulHighOfParts(a, b);
#endif
}
}  // namespace FixedPointDetail

// Truncating division of several dividends by one divisor, at the price of
// one division for all of them and a multiply for each: with the magic number
// m = ceil(2^64 / |d|), floor(|n| * m / 2^64) = floor(|n| / |d|) exactly when
// |n| < 2^40 and 2 <= |d| < 2^24 (m exceeds 2^64 / |d| by less than 1, which
// moves |n| * m / 2^64 by less than 1/|d| and so never past the next
// integer). Other operands are divided plainly.
class ReciprocalDivisor {
public:
  explicit ReciprocalDivisor(scalar64 d) : divisor(d), magic(0) {
    const uint64_t a = d < 0 ? uint64_t(0) - uint64_t(d) : uint64_t(d);
    if (a >= 2 && a < (uint64_t(1) << 24)) magic = UINT64_MAX / a + 1;
  }

  // n / d truncated toward zero, as the / operator; d must not be 0.
  scalar64 divide(scalar64 n) const {
    const uint64_t a = n < 0 ? uint64_t(0) - uint64_t(n) : uint64_t(n);
    if (magic == 0 || a >= (uint64_t(1) << 40)) return n / divisor;
    const scalar64 q = static_cast<scalar64>(FixedPointDetail::MulHigh(a, magic));
    return (n < 0) != (divisor < 0) ? -q : q;
  }

private:
  scalar64 divisor;
  uint64_t magic;
};
