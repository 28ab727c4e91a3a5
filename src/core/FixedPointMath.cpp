#include "FixedPointMath.h"

namespace {

// Sine: x * (1 - 0.16605 x^2 + 0.0076 x^4) on -PI/2 .. PI/2.
constexpr scalar SK1 = 498;
constexpr scalar SK2 = 10882;
// Cosine: 1 - 0.49670 x^2 + 0.03553 x^4 on -PI/2 .. PI/2.
constexpr scalar CK1 = 2328;
constexpr scalar CK2 = 32551;
// Tangent: x * (1 + 0.31755 x^2 + 0.20330 x^4) on -PI/4 .. PI/4.
constexpr scalar TK1 = 13323;
constexpr scalar TK2 = 20810;
// Arc tangent: x * (0.99987 - 0.33030 x^2 + 0.18013 x^4 - 0.08513 x^6 + 0.02051 x^8)
// on -1 .. 1, evaluated from the highest power down (AT1 is 0.02051).
constexpr scalar AT1 = 1344;
constexpr scalar AT2 = 5579;
constexpr scalar AT3 = 11805;
constexpr scalar AT4 = 21646;
constexpr scalar AT5 = 0xfff7;
// arccos x ~ sqrt(1 - x) * (1.5707288 - 0.2121144 x + 0.0742610 x^2 - 0.0187293 x^3).
constexpr scalar AS1 = -1228;
constexpr scalar AS2 = 4866;
constexpr scalar AS3 = 13901;
constexpr scalar AS4 = 0x1921b;

// Which quarter turn an angle in -PI/2 .. 2*PI falls in, and the argument
// folded back into -PI/2 .. PI/2 where the polynomials hold.
enum Quadrant { RisingQuadrant, FallingQuadrant, NegativeFallingQuadrant, NegativeRisingQuadrant };

struct Reduced {
  scalar x;
  Quadrant quadrant;
};

Reduced reduce(scalar f) {
  if (f >= PI_OVER_2 + 1 && f <= PI) {
    return {PI - f, FallingQuadrant};
  }
  if (f >= PI + 1 && f <= PI_PLUS_PI_OVER_2) {
    return {f - PI, NegativeFallingQuadrant};
  }
  if (f > PI_PLUS_PI_OVER_2) {
    return {TWO_PI - f, NegativeRisingQuadrant};
  }
  return {f, RisingQuadrant};
}

}  // namespace

scalar FPSin(scalar f) {
  const Reduced r = reduce(f);
  const scalar s = FPMul(r.x, r.x);
  const scalar v = FPMul(FPMul(FPMul(s, SK1) - SK2, s) + 0x10000, r.x);
  return (r.quadrant == NegativeFallingQuadrant || r.quadrant == NegativeRisingQuadrant) ? WrapNeg(v) : v;
}

scalar FPCos(scalar f) {
  const Reduced r = reduce(f);
  const scalar s = FPMul(r.x, r.x);
  const scalar v = FPMul(FPMul(s, CK1) - CK2, s) + 0x10000;
  return (r.quadrant == FallingQuadrant || r.quadrant == NegativeFallingQuadrant) ? WrapNeg(v) : v;
}

scalar FPTan(scalar f) {
  const scalar s = FPMul(f, f);
  return FPMul(FPMul(FPMul(s, TK1) + TK2, s) + 0x10000, f);
}

scalar FPArcTan(scalar f) {
  const scalar s = FPMul(f, f);
  scalar t = FPMul(s, AT1) - AT2;
  t = FPMul(t, s) + AT3;
  t = FPMul(t, s) - AT4;
  t = FPMul(t, s) + AT5;
  return FPMul(t, f);
}

namespace {

// FPMul(sqrt(1 - f), p(f)) = arccos f.
scalar arcCosine(scalar f) {
  const scalar r = FPSqrt(WrapSub(0x10000, f));
  const scalar p = FPMul(FPMul(FPMul(f, AS1) + AS2, f) - AS3, f) + AS4;
  return FPMul(r, p);
}

}  // namespace

scalar FPArcSin(scalar f) {
  return PI_OVER_2 - arcCosine(f);
}

scalar FPArcCos(scalar f) {
  return arcCosine(f);
}

scalar FPArcTan2(scalar a, scalar b) {
  // A positive a below 64 raw vanishes from FPDiv's divisor: as far as the
  // division can tell the point lies on the y axis, so it is answered like a = 0
  // instead of feeding a saturated quotient to the polynomial.
  if (a >= 0 && (a >> 6) == 0) {
    return b == 0 ? 0 : FPSgn(b) * PI_OVER_2;
  }
  if (a > 0) {
    return FPArcTan(FPDiv(b, a));
  }
  return FPSgn(b) * (PI - FPArcTan(FPAbs(FPDiv(b, a))));
}
