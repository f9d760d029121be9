// Single-precision arithmetic rounded toward zero, for the shapes whose edges are defined by it
// (radial gradients, smooth ellipses, strokes). Engine-internal.
//
// The shapes were defined on a floating-point unit switched to 24-bit precision with truncating
// rounding: every addition, subtraction, multiplication, division and square root rounds its exact
// result toward zero to a 24-bit significand. SSE has no precision switch, and changing the
// rounding mode in MXCSR would not stop the compiler from moving or folding arithmetic across the
// switch. So each operation here is done in double precision and its result chopped to 24 bits:
// - products of two values with 24-bit significands are exact in double;
// - a sum is exact in double up to the error that the two-sum below recovers, which decides the
//   one case where chopping the rounded sum differs from chopping the exact one;
// - a quotient or square root of such values is never so close to a 24-bit value that double
//   rounding could reach it (their distance is at least about 2^-48 relative).
// Only IEEE double operations are used, so x86_64 and i686 (SSE2 for all arithmetic) agree bit for
// bit, whatever the MXCSR rounding mode the caller left (the chop does not depend on it).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

// v rounded toward zero to a 24-bit significand (as a double holding a float value).
inline double rz_chop(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  const uint64_t exponent = (bits >> 52) & 0x7FF;
  if (exponent == 0x7FF || v == 0) return v;
  if (exponent < 1023 - 126) {
    // Below the smallest normal float: chop to the subnormal grid of 2^-149.
    const double scale = std::ldexp(1.0, 149);
    return std::trunc(v * scale) / scale;
  }
  bits &= ~((uint64_t(1) << 29) - 1);
  std::memcpy(&v, &bits, sizeof bits);
  return v;
}

// The next 24-bit value from f toward zero (f a nonzero 24-bit value).
inline double rz_toward_zero(double f) { return double(std::nextafter(float(f), 0.0f)); }

inline double rz_add(double a, double b) {
  const double s = a + b;
  // Two-sum: e is the exact rounding error of s (a + b = s + e).
  const double bb = s - a;
  const double e = (a - (s - bb)) + (b - bb);
  const double chopped = rz_chop(s);
  if (e != 0 && chopped == s && ((e < 0) != (s < 0))) return rz_toward_zero(s);
  return chopped;
}

inline double rz_sub(double a, double b) { return rz_add(a, -b); }
inline double rz_mul(double a, double b) { return rz_chop(a * b); }
inline double rz_div(double a, double b) { return rz_chop(a / b); }
inline double rz_sqrt(double a) { return rz_chop(std::sqrt(a)); }

// Truncation toward zero to an integer, limited to +-2^52 (NaN gives 0), so that any coordinate a
// shape computes converts safely.
inline int64_t rz_trunc(double v) {
  constexpr double kLimit = 4503599627370496.0;
  if (!(v == v)) return 0;
  if (v > kLimit) return int64_t(kLimit);
  if (v < -kLimit) return -int64_t(kLimit);
  return int64_t(v);
}
