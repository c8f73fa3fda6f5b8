// The kernels work in double on float arguments: a double carries some 29 bits more than the
// float result needs, so the one rounding at the end gives the nearest float but where the
// exact value lies within about 2^-29 ulp of a halfway point (then the float either side, 1 ulp).
// In this file:
//   constants, bits            pi, ln 2 and 2/pi's bits; float and double bit helpers
//   reduce                     x = quadrant * pi/2 + r, for any finite float (Payne-Hanek)
//   Series, horner             series coefficients worked out at compile time
//   sin/cos/atan/exp/log kernels  on the reduced arguments, in double
//   the public functions       special values first, then a kernel, then one rounding
#include "engine/maths/maths.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>

namespace hh::maths {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kSixthPi = 0.5235987755982989;
constexpr double kSqrt3 = 1.7320508075688772;
constexpr double kTanTwelfthPi = 0.2679491924311227;  // 2 - sqrt(3)
constexpr double kLn2 = 0.6931471805599453;
constexpr double kInvLn2 = 1.4426950408889634;
// ln 2 split so that k * kLn2Hi is exact for |k| < 2^20: its low 21 bits are zero.
constexpr double kLn2Hi = 0.6931471803691238;
constexpr double kLn2Lo = 1.9082149292705877e-10;
constexpr double kSqrt2 = 1.4142135623730951;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The binary fraction of 2/pi, 32 bits a word, most significant first (224 bits: enough for
// the largest float's reduction).
constexpr uint32_t kTwoOverPi[] = {0xa2f9836e, 0x4e441529, 0xfc2757d1, 0xf534ddc0,
                                   0xdb629599, 0x3c439041, 0xfe5163ab};

bool isNaN(float x) {
  return x != x;
}
bool isInf(float x) {
  return x == kInf || x == -kInf;
}
float absOf(float x) {
  return std::bit_cast<float>(std::bit_cast<uint32_t>(x) & 0x7fffffffu);
}

// 2^k for k in the doubles' normal range.
double pow2(int k) {
  return std::bit_cast<double>(static_cast<uint64_t>(k + 1023) << 52);
}
// The exponent of a normal, positive double: v = m * 2^e with m in [1, 2).
int exponentOf(double v) {
  return static_cast<int>((std::bit_cast<uint64_t>(v) >> 52) & 0x7ff) - 1023;
}

uint32_t twoOverPiWord(int i) {
  return i >= 0 && i < static_cast<int>(std::size(kTwoOverPi)) ? kTwoOverPi[i] : 0;
}
// 32 bits of 2/pi from bit `first` on (0 is the first bit after the point; bits before the
// point, negative indices, are zero).
uint32_t twoOverPiBits(int first) {
  const int word = first >= 0 ? first / 32 : -((-first + 31) / 32);
  const int shift = first - 32 * word;
  const uint64_t pair =
      (static_cast<uint64_t>(twoOverPiWord(word)) << 32) | twoOverPiWord(word + 1);
  return static_cast<uint32_t>(pair >> (32 - shift));
}

struct Reduced {
  double r;  // in [-pi/4, pi/4]
  int quadrant;
};

// x = quadrant * pi/2 + r, for any finite x, with 2/pi's bits as far out as x's exponent needs
// (Payne and Hanek's method): x = m * 2^e with m a 24-bit integer; of x * 2/pi only the bits
// from 2 above the point down to some 70 below count, since m times the bits of 2/pi further
// up is a multiple of 4 (whole turns).
Reduced reduce(float x) {
  const float a = absOf(x);
  if (a <= 0.785398f) return {x, 0};
  const uint32_t bits = std::bit_cast<uint32_t>(a);
  const uint64_t m = (bits & 0x7fffffu) | 0x800000u;
  const int e = static_cast<int>(bits >> 23) - 150;
  // A 96-bit window of 2/pi from bit e - 2 on: x * 2/pi = m * window / 2^94, mod 4.
  const uint64_t v2 = twoOverPiBits(e - 2), v1 = twoOverPiBits(e + 30), v0 = twoOverPiBits(e + 62);
  const uint64_t p0 = m * v0, p1 = m * v1, p2 = m * v2;
  const uint64_t lo = p0 + (p1 << 32);
  const uint64_t hi = p2 + (p1 >> 32) + (lo < p0 ? 1 : 0);
  int quadrant = static_cast<int>((hi >> 30) & 3);
  // The 64 bits after the point; read as signed, a fraction of 0.5 or more counts from the
  // next quadrant.
  const uint64_t fraction = (hi << 34) | (lo >> 30);
  if (fraction >> 63) quadrant = (quadrant + 1) & 3;
  const double r = static_cast<double>(static_cast<int64_t>(fraction)) * pow2(-64) * kHalfPi;
  if (x < 0) return {-r, (4 - quadrant) & 3};
  return {r, quadrant};
}

// Taylor series to the term below 2^-50 of the result on [-pi/4, pi/4].
double sinKernel(double r) {
  const double s = r * r;
  return r + r * s *
                 (-1.0 / 6 +
                  s * (1.0 / 120 +
                       s * (-1.0 / 5040 +
                            s * (1.0 / 362880 + s * (-1.0 / 39916800 + s * (1.0 / 6227020800))))));
}
double cosKernel(double r) {
  const double s = r * r;
  return 1 + s * (-1.0 / 2 +
                  s * (1.0 / 24 + s * (-1.0 / 720 +
                                       s * (1.0 / 40320 + s * (-1.0 / 3628800 +
                                                               s * (1.0 / 479001600 +
                                                                    s * (-1.0 / 87178291200)))))));
}

// Coefficients worked out once, at compile time, by the same IEEE divisions on every compiler.
struct Series {
  double c[14];
};
// 1/n! for n = 0..13.
constexpr Series inverseFactorials() {
  Series s{};
  s.c[0] = 1;
  for (int n = 1; n < 14; ++n) s.c[n] = s.c[n - 1] / n;
  return s;
}
// (-1)^k / (2k + 1) for k = 0..13 (atan), and 1 / (2k + 1) (atanh).
constexpr Series oddReciprocals(bool alternating) {
  Series s{};
  for (int k = 0; k < 14; ++k) s.c[k] = (alternating && k % 2 ? -1.0 : 1.0) / (2 * k + 1);
  return s;
}
constexpr Series kExp = inverseFactorials();
constexpr Series kAtan = oddReciprocals(true);
constexpr Series kAtanh = oddReciprocals(false);

// The sum of c[first..last] s^(k - first), by Horner's rule.
double horner(const Series& series, int first, int last, double s) {
  double sum = series.c[last];
  for (int k = last - 1; k >= first; --k) sum = series.c[k] + s * sum;
  return sum;
}

// atan on [0, tan(pi/12)]: the alternating series t - t^3/3 + t^5/5 - ..., to t^23/23.
double atanSmall(double t) {
  const double s = t * t;
  return t + t * s * horner(kAtan, 1, 11, s);
}

// atan of a >= 0 (infinity too): past 1 from pi/2 - atan(1/a), past tan(pi/12) from
// pi/6 + atan((a sqrt3 - 1) / (a + sqrt3)).
double atanKernel(double a) {
  if (a > 1) return kHalfPi - atanKernel(1 / a);
  if (a > kTanTwelfthPi) return kSixthPi + atanSmall((a * kSqrt3 - 1) / (a + kSqrt3));
  return atanSmall(a);
}

// e^v for v in [-104, 89] (outside it a float result is 0 or infinite anyway): v = k ln2 + r
// with |r| <= ln2/2, e^r by its series to r^13/13!.
double expKernel(double v) {
  if (v > 89) return std::numeric_limits<double>::infinity();
  if (v < -104) return 0;
  const int k = static_cast<int>(v * kInvLn2 + (v < 0 ? -0.5 : 0.5));
  const double r = (v - k * kLn2Hi) - k * kLn2Lo;
  return horner(kExp, 0, 13, r) * pow2(k);
}

// log v = e ln2 + log m for a positive normal double v = m 2^e with m in [sqrt(1/2), sqrt2);
// log m = 2 atanh f with f = (m - 1) / (m + 1), |f| < 0.172, by its series to f^21/21.
struct LogParts {
  int e;
  double logM;
};
LogParts logParts(double v) {
  int e = exponentOf(v);
  double m = v * pow2(-e);
  if (m > kSqrt2) {
    m *= 0.5;
    ++e;
  }
  const double f = (m - 1) / (m + 1), s = f * f;
  return {e, 2 * (f + f * s * horner(kAtanh, 1, 10, s))};
}
double logKernel(double v) {
  const LogParts p = logParts(v);
  return p.e * kLn2Hi + (p.e * kLn2Lo + p.logM);
}

// Whether a float is an integer, and an odd one.
bool isInteger(float y) {
  const float a = absOf(y);
  return a >= 8388608.0f || static_cast<float>(static_cast<int64_t>(a)) == a;
}
bool isOddInteger(float y) {
  const float a = absOf(y);
  return a < 16777216.0f && isInteger(y) && (static_cast<int64_t>(a) & 1);
}

}  // namespace

float sin(float x) {
  if (isNaN(x) || isInf(x)) return kNaN;
  if (absOf(x) < 0x1p-12f) return x;  // sin x = x to within a sixth of an ulp; keeps -0
  const Reduced red = reduce(x);
  switch (red.quadrant) {
    case 0:
      return static_cast<float>(sinKernel(red.r));
    case 1:
      return static_cast<float>(cosKernel(red.r));
    case 2:
      return static_cast<float>(-sinKernel(red.r));
    default:
      return static_cast<float>(-cosKernel(red.r));
  }
}

float cos(float x) {
  if (isNaN(x) || isInf(x)) return kNaN;
  const Reduced red = reduce(x);
  switch (red.quadrant) {
    case 0:
      return static_cast<float>(cosKernel(red.r));
    case 1:
      return static_cast<float>(-sinKernel(red.r));
    case 2:
      return static_cast<float>(-cosKernel(red.r));
    default:
      return static_cast<float>(sinKernel(red.r));
  }
}

float tan(float x) {
  if (isNaN(x) || isInf(x)) return kNaN;
  if (absOf(x) < 0x1p-12f) return x;
  const Reduced red = reduce(x);
  const double s = sinKernel(red.r), c = cosKernel(red.r);
  return static_cast<float>(red.quadrant % 2 ? -c / s : s / c);
}

float atan(float x) {
  if (isNaN(x)) return x;
  if (absOf(x) < 0x1p-12f) return x;
  const double a = atanKernel(absOf(x));  // infinity gives pi/2
  return static_cast<float>(x < 0 ? -a : a);
}

float atan2(float y, float x) {
  if (isNaN(x) || isNaN(y)) return kNaN;
  const bool yNegative = std::bit_cast<uint32_t>(y) >> 31,
             xNegative = std::bit_cast<uint32_t>(x) >> 31;
  double a;
  if (y == 0) {
    a = xNegative ? kPi : 0;
  } else if (isInf(y) && isInf(x)) {
    a = xNegative ? 3 * kPi / 4 : kPi / 4;
  } else {
    // |y| / |x| in double cannot overflow nor underflow for floats; x = 0 gives pi/2.
    a = atanKernel(static_cast<double>(absOf(y)) / absOf(x));
    if (xNegative) a = kPi - a;
  }
  const float out = static_cast<float>(a);
  return yNegative ? -out : out;
}

float asin(float x) {
  if (isNaN(x) || absOf(x) > 1) return kNaN;
  if (absOf(x) < 0x1p-12f) return x;
  // asin x = atan(x / sqrt(1 - x^2)); (1 - a)(1 + a) is exact in double for a float a.
  const double a = absOf(x), c = std::sqrt((1 - a) * (1 + a));
  const double angle = c == 0 ? kHalfPi : atanKernel(a / c);
  return static_cast<float>(x < 0 ? -angle : angle);
}

float acos(float x) {
  if (isNaN(x) || absOf(x) > 1) return kNaN;
  const double a = absOf(x), s = std::sqrt((1 - a) * (1 + a));
  const double angle = a == 0 ? kHalfPi : atanKernel(s / a);
  return static_cast<float>(x < 0 ? kPi - angle : angle);
}

float exp(float x) {
  if (isNaN(x)) return x;
  return static_cast<float>(expKernel(x));
}

float exp2(float x) {
  if (isNaN(x)) return x;
  if (x > 128) return kInf;
  if (x < -150) return 0;
  // x = k + f exactly, |f| <= 1/2.
  const int k = static_cast<int>(x + (x < 0 ? -0.5f : 0.5f));
  const double f = static_cast<double>(x) - k;
  return static_cast<float>(expKernel(f * kLn2) * pow2(k));
}

float log(float x) {
  if (isNaN(x) || x < 0) return kNaN;
  if (x == 0) return -kInf;
  if (isInf(x)) return x;
  return static_cast<float>(logKernel(x));
}

float log2(float x) {
  if (isNaN(x) || x < 0) return kNaN;
  if (x == 0) return -kInf;
  if (isInf(x)) return x;
  const LogParts p = logParts(x);
  return static_cast<float>(p.e + p.logM * kInvLn2);
}

float pow(float x, float y) {
  if (y == 0 || x == 1) return 1;
  if (isNaN(x) || isNaN(y)) return kNaN;
  const float ax = absOf(x);
  if (isInf(y)) {
    if (ax == 1) return 1;
    return (ax > 1) == (y > 0) ? kInf : 0;
  }
  const bool odd = isOddInteger(y);
  const bool negative = (std::bit_cast<uint32_t>(x) >> 31) && odd;
  if (x == 0 || isInf(x)) {
    // 0^y and inf^y are 0 or infinite, with x's sign for an odd integer y.
    const bool big = (x == 0) == (y < 0);
    const float out = big ? kInf : 0.0f;
    return negative ? -out : out;
  }
  if (x < 0 && !isInteger(y)) return kNaN;
  const float out = static_cast<float>(expKernel(y * logKernel(ax)));
  return negative ? -out : out;
}

float fmod(float x, float y) {
  if (isNaN(x) || isNaN(y) || isInf(x) || y == 0) return kNaN;
  const float ax = absOf(x), ay = absOf(y);
  if (ax < ay) return x;  // infinite y too
  // Take off the largest y 2^k at most the rest, again and again: each subtraction is exact
  // (the rest is at most twice what it takes), and the rest loses an exponent or more each time.
  double rest = ax;
  const double step = ay;
  while (rest >= step) {
    double part = step * pow2(exponentOf(rest) - exponentOf(step));
    if (part > rest) part *= 0.5;
    rest -= part;
  }
  const float out = static_cast<float>(rest);
  return x < 0 ? -out : out;
}

}  // namespace hh::maths
