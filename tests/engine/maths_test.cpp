// The game's own maths against the C library: the special values C gives, known results, and
// sweeps over every magnitude of float measured in ulps from the C library's double-precision
// function rounded to float (within half a double ulp of exact, so a near-exact reference).
#include "engine/maths/maths.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace hh::test {
namespace {

// Checks the float maths functions in two ways. Tables of special and known values must match bit
// for bit, while sweeps over seeded pseudo-random inputs count how many representable floats lie
// between each result and the reference. One-argument functions are looked up by name in a shared
// table that pairs each with its double-precision reference; two-argument ones are chosen by name
// inside the tests. Each sweep gathers its distances in a fresh tally, prints a summary and then
// checks the worst case.
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kMax = std::numeric_limits<float>::max();
constexpr float kTiny = std::numeric_limits<float>::denorm_min();

// Floats in order as integers, so that neighbours differ by one (and -0 meets +0).
int64_t ordered(float f) {
  // Widening the signed 32-bit pattern to 64 bits keeps its sign, so a float with its sign bit set
  // gives a negative number here.
  const int64_t bits = std::bit_cast<int32_t>(f);
  // Negative floats are stored as sign and magnitude, so the magnitude is negated to make them
  // count downwards. The smallest positive float maps to 1, its negative to -1, and -0 to 0.
  return bits < 0 ? -(bits & 0x7fffffff) : bits;
}
// Both values fit in 32 bits, so the 64-bit difference cannot overflow. Infinity sits one step
// above the largest finite float, so confusing those two counts as a single ulp. NaN gets no
// special treatment; callers that may meet it test with sameFloat first.
int64_t ulpsApart(float a, float b) {
  const int64_t d = ordered(a) - ordered(b);
  return d < 0 ? -d : d;
}
// Stricter than ==, which treats 0 and -0 as equal: here they differ. It is looser only for NaN,
// where any two match whatever their sign or payload.
bool sameFloat(float a, float b) {
  return (std::isnan(a) && std::isnan(b)) ||
         std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}
std::string show(float f) {
  char buf[64];
  // Nine significant digits are enough to tell any two floats apart, and the hex pattern also
  // shows which NaN it is.
  std::snprintf(buf, sizeof buf, "%.9g (0x%08x)", static_cast<double>(f),
                std::bit_cast<uint32_t>(f));
  return buf;
}

struct Unary {
  const char* name;
  float (*ours)(float);
  double (*reference)(double);
};
// The lambdas take a double, which selects the double overload of each library function; they
// capture nothing, so they convert to plain function pointers.
const Unary kUnary[] = {
    {"sin", maths::sin, [](double x) { return std::sin(x); }},
    {"cos", maths::cos, [](double x) { return std::cos(x); }},
    {"tan", maths::tan, [](double x) { return std::tan(x); }},
    {"asin", maths::asin, [](double x) { return std::asin(x); }},
    {"acos", maths::acos, [](double x) { return std::acos(x); }},
    {"atan", maths::atan, [](double x) { return std::atan(x); }},
    {"exp", maths::exp, [](double x) { return std::exp(x); }},
    {"exp2", maths::exp2, [](double x) { return std::exp2(x); }},
    {"log", maths::log, [](double x) { return std::log(x); }},
    {"log2", maths::log2, [](double x) { return std::log2(x); }},
};
// Returns a reference into the static table, so it stays valid. An unknown name throws, which
// makes a misspelt table row fail instead of being skipped.
const Unary& unary(const std::string& name) {
  for (const Unary& u : kUnary)
    if (name == u.name) return u;
  throw std::invalid_argument(name);
}

// Exact results, written out: special values as C defines them, and values a float holds.
TEST(Maths, SpecialAndKnownValues) {
  struct Case {
    const char* function;
    float x, expected;
  };
  // Several rows sit on either side of an edge: 1.00000012 is the next float above 1 and so
  // outside the domain of asin and acos, exp is still finite at 88.7 but infinite at 88.8, and it
  // reaches the smallest subnormal at -103.9 but zero at -104.
  const Case cases[] = {
      {"sin", 0.0f, 0.0f},
      {"sin", -0.0f, -0.0f},
      {"sin", kInf, kNaN},
      {"sin", -kInf, kNaN},
      {"sin", kNaN, kNaN},
      {"sin", 1e-30f, 1e-30f},
      {"sin", kTiny, kTiny},
      {"cos", 0.0f, 1.0f},
      {"cos", -0.0f, 1.0f},
      {"cos", kInf, kNaN},
      {"cos", kNaN, kNaN},
      {"tan", -0.0f, -0.0f},
      {"tan", kInf, kNaN},
      {"asin", 1.0f, 1.57079637f},
      {"asin", -1.0f, -1.57079637f},
      {"asin", -0.0f, -0.0f},
      {"asin", 1.00000012f, kNaN},
      {"asin", -1.00000012f, kNaN},
      {"acos", 1.0f, 0.0f},
      {"acos", -1.0f, 3.14159274f},
      {"acos", 0.0f, 1.57079637f},
      {"acos", 1.00000012f, kNaN},
      {"atan", kInf, 1.57079637f},
      {"atan", -kInf, -1.57079637f},
      {"atan", -0.0f, -0.0f},
      {"atan", 1.0f, 0.785398185f},
      {"exp", 0.0f, 1.0f},
      {"exp", -0.0f, 1.0f},
      {"exp", kInf, kInf},
      {"exp", -kInf, 0.0f},
      {"exp", 88.7f, 3.32597686e38f},
      {"exp", 88.8f, kInf},
      {"exp", -103.9f, 1.40129846e-45f},
      {"exp", -104.0f, 0.0f},
      {"exp2", 3.0f, 8.0f},
      {"exp2", -149.0f, kTiny},
      {"exp2", 127.0f, 1.70141183e38f},
      {"exp2", 128.0f, kInf},
      {"exp2", -151.0f, 0.0f},
      {"log", 1.0f, 0.0f},
      {"log", 0.0f, -kInf},
      {"log", -0.0f, -kInf},
      {"log", -1.0f, kNaN},
      {"log", kInf, kInf},
      {"log", kTiny, -103.278931f},
      {"log", kMax, 88.7228394f},
      {"log2", 8.0f, 3.0f},
      {"log2", kTiny, -149.0f},
      {"log2", 0.5f, -1.0f},
      {"log2", -kTiny, kNaN},
  };
  for (const Case& c : cases) {
    const float got = unary(c.function).ours(c.x);
    EXPECT_TRUE(sameFloat(got, c.expected))
        << c.function << "(" << show(c.x) << ") = " << show(got) << ", not " << show(c.expected);
  }
}

TEST(Maths, SpecialValuesOfTwoArguments) {
  struct Case {
    const char* function;
    float a, b, expected;
  };
  // These are the floats nearest to pi and pi/2, as the comparison below allows no rounding
  // difference.
  const float pi = 3.14159274f, halfPi = 1.57079637f;
  // The sign of a zero matters in many rows: atan2(0, -0) is pi but atan2(-0, -0) is -pi, and
  // fmod(-4, 2) is -0 because the remainder takes the sign of the first argument. For pow with a
  // negative base the parity of the exponent decides the sign: 16777215 is odd and gives
  // -infinity, while 16777216 is even and gives 1.
  const Case cases[] = {
      {"atan2", 0.0f, 0.0f, 0.0f},         {"atan2", -0.0f, 0.0f, -0.0f},
      {"atan2", 0.0f, -0.0f, pi},          {"atan2", -0.0f, -0.0f, -pi},
      {"atan2", 0.0f, -1.0f, pi},          {"atan2", -0.0f, -1.0f, -pi},
      {"atan2", 1.0f, 0.0f, halfPi},       {"atan2", -1.0f, -0.0f, -halfPi},
      {"atan2", kInf, kInf, 0.785398185f}, {"atan2", kInf, -kInf, 2.3561945f},
      {"atan2", -kInf, 5.0f, -halfPi},     {"atan2", 5.0f, kInf, 0.0f},
      {"atan2", -5.0f, -kInf, -pi},        {"atan2", 1.0f, 1.0f, 0.785398185f},
      {"atan2", 1.0f, -1.0f, 2.3561945f},  {"atan2", kNaN, 1.0f, kNaN},
      {"atan2", kTiny, kMax, 0.0f},        {"atan2", kMax, kTiny, halfPi},
      {"pow", kNaN, 0.0f, 1.0f},           {"pow", 1.0f, kNaN, 1.0f},
      {"pow", kNaN, 1.0f, kNaN},           {"pow", 2.0f, kNaN, kNaN},
      {"pow", 2.0f, 10.0f, 1024.0f},       {"pow", -2.0f, 3.0f, -8.0f},
      {"pow", -2.0f, 2.0f, 4.0f},          {"pow", -2.0f, 0.5f, kNaN},
      {"pow", 4.0f, 0.5f, 2.0f},           {"pow", 10.0f, -2.0f, 0.00999999978f},
      {"pow", 0.0f, -1.0f, kInf},          {"pow", -0.0f, -1.0f, -kInf},
      {"pow", -0.0f, -2.0f, kInf},         {"pow", -0.0f, 3.0f, -0.0f},
      {"pow", -0.0f, 2.0f, 0.0f},          {"pow", -1.0f, kInf, 1.0f},
      {"pow", -1.0f, -kInf, 1.0f},         {"pow", 0.5f, kInf, 0.0f},
      {"pow", 0.5f, -kInf, kInf},          {"pow", 2.0f, -kInf, 0.0f},
      {"pow", 2.0f, kInf, kInf},           {"pow", -kInf, -3.0f, -0.0f},
      {"pow", -kInf, -2.0f, 0.0f},         {"pow", -kInf, 3.0f, -kInf},
      {"pow", -kInf, 0.5f, kInf},          {"pow", kInf, -0.5f, 0.0f},
      {"pow", 2.0f, 128.0f, kInf},         {"pow", 2.0f, -149.0f, kTiny},
      {"pow", -3.0f, 16777215.0f, -kInf},  {"pow", -1.0f, 16777216.0f, 1.0f},
      {"fmod", 5.5f, 2.0f, 1.5f},          {"fmod", -5.5f, 2.0f, -1.5f},
      {"fmod", 5.5f, -2.0f, 1.5f},         {"fmod", -4.0f, 2.0f, -0.0f},
      {"fmod", 0.0f, 3.0f, 0.0f},          {"fmod", -0.0f, 3.0f, -0.0f},
      {"fmod", 3.0f, kInf, 3.0f},          {"fmod", kInf, 3.0f, kNaN},
      {"fmod", 3.0f, 0.0f, kNaN},          {"fmod", kMax, kTiny, 0.0f},
      {"fmod", kMax, 3.0f, 0.0f},          {"fmod", 7.0f, kTiny, 0.0f},
      {"fmod", 725.0f, 360.0f, 5.0f},
  };
  for (const Case& c : cases) {
    const std::string f = c.function;
    // Any name other than atan2 or pow falls through to fmod, so a new function needs its own
    // branch.
    const float got = f == "atan2" ? maths::atan2(c.a, c.b)
                      : f == "pow" ? maths::pow(c.a, c.b)
                                   : maths::fmod(c.a, c.b);
    EXPECT_TRUE(sameFloat(got, c.expected)) << f << "(" << show(c.a) << ", " << show(c.b)
                                            << ") = " << show(got) << ", not " << show(c.expected);
  }
}

// Floats from random bit patterns within a range of exponents (every magnitude equally
// often), or uniform on an interval.
std::vector<float> randomBits(uint32_t seed, int n, int minExponent, int maxExponent,
                              bool negative) {
  std::mt19937 random(seed);
  std::vector<float> out;
  // Patterns outside the range are thrown away and redrawn until n are kept, so the range must
  // include some exponent that finite floats have, or the loop never ends.
  while (static_cast<int>(out.size()) < n) {
    const uint32_t bits = static_cast<uint32_t>(random());
    // Removes the exponent bias: 1.0f is 0x3f800000, whose exponent field is 127, giving 0. Zero
    // and subnormals come out as -127, so a minimum of -126 leaves them out and -150 lets them in.
    // Infinity and NaN come out as 128.
    const int e = static_cast<int>((bits >> 23) & 0xff) - 127;
    if (e < minExponent || e > maxExponent) continue;
    // Without negative the sign bit is cleared, which keeps the inputs of log and log2 inside
    // their domain.
    const float f = std::bit_cast<float>(negative ? bits : bits & 0x7fffffffu);
    if (std::isfinite(f)) out.push_back(f);
  }
  return out;
}
std::vector<float> uniform(uint32_t seed, int n, float lo, float hi) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> d(lo, hi);
  std::vector<float> out(n);
  for (float& f : out) f = d(random);
  return out;
}

// Tally of one sweep: off counts the values that were not exact, and worst keeps the largest
// distance with the arguments that gave it. The comparison is strict, so the first of several
// equal worst cases is reported, and the arguments stay 0 if every value was exact.
struct Measure {
  int64_t worst = 0, off = 0, count = 0;
  float worstAt = 0, worstB = 0;
  void add(int64_t ulps, float at, float b = 0) {
    ++count;
    if (ulps > 0) ++off;
    if (ulps > worst) {
      worst = ulps;
      worstAt = at;
      worstB = b;
    }
  }
};

TEST(Maths, WithinOneUlpOverEveryMagnitude) {
  struct Sweep {
    const char* function;
    std::vector<float> xs;
  };
  // Uniform ranges concentrate on the hard parts: a little over a full turn each way for sin and
  // cos, just past pi/2 for tan, the steep ends of asin and acos, and exp from underflow to
  // overflow. Random bits cover the remaining magnitudes. Each sweep has its own seed, so a
  // failure can be repeated.
  const Sweep sweeps[] = {
      {"sin", uniform(1, 200000, -7, 7)},
      {"sin", randomBits(2, 200000, -126, 127, true)},
      {"cos", uniform(3, 200000, -7, 7)},
      {"cos", randomBits(4, 200000, -126, 127, true)},
      {"tan", uniform(5, 200000, -1.6f, 1.6f)},
      {"tan", randomBits(6, 200000, -126, 127, true)},
      {"asin", uniform(7, 200000, -1, 1)},
      {"asin", uniform(8, 100000, 0.999f, 1)},
      {"acos", uniform(9, 200000, -1, 1)},
      {"acos", uniform(10, 100000, -1, -0.999f)},
      {"atan", randomBits(11, 200000, -126, 127, true)},
      {"exp", uniform(12, 200000, -104, 89)},
      {"exp", uniform(13, 200000, -1, 1)},
      {"exp2", uniform(14, 200000, -150, 128)},
      {"log", randomBits(15, 200000, -150, 127, false)},
      {"log", uniform(16, 200000, 0.5f, 2)},
      {"log2", randomBits(17, 200000, -150, 127, false)},
      {"log2", uniform(18, 200000, 0.5f, 2)},
  };
  for (const Sweep& s : sweeps) {
    const Unary& u = unary(s.function);
    Measure m;
    for (float x : s.xs) {
      // The reference works in double and is rounded to float once, at the end.
      const float expected = static_cast<float>(u.reference(x));
      m.add(ulpsApart(u.ours(x), expected), x);
    }
    std::printf("%-5s %7lld values: %6lld off by 1 ulp or more, worst %lld ulp at %s\n", s.function,
                static_cast<long long>(m.count), static_cast<long long>(m.off),
                static_cast<long long>(m.worst), show(m.worstAt).c_str());
    // Two limits apply: no value may be more than one ulp off, and few may be off at all. For
    // 200000 values the second allows 200.
    EXPECT_LE(m.worst, 1) << s.function << " at " << show(m.worstAt);
    // Nearly always the nearest float: at most one value in a thousand a neighbour.
    EXPECT_LE(m.off * 1000, m.count) << s.function;
  }
}

TEST(Maths, TwoArgumentsWithinOneUlpAndFmodExact) {
  struct Sweep {
    const char* function;
    std::vector<float> as, bs;
    // Largest distance allowed, in ulps. It is 0 for fmod, whose remainder can always be
    // represented exactly.
    int64_t most;
  };
  // The bases for pow are not negative, since a negative base with a fractional exponent gives
  // only NaN. Bases near 1 with exponents up to 800 magnify a small error in the logarithm, yet
  // the results stay within float range: 1.1 to the 800th is about 1e33.
  const Sweep sweeps[] = {
      {"atan2", randomBits(21, 200000, -126, 127, true), randomBits(22, 200000, -126, 127, true),
       1},
      {"atan2", uniform(23, 200000, -2, 2), uniform(24, 200000, -2, 2), 1},
      {"pow", uniform(25, 200000, 0, 100), uniform(26, 200000, -10, 10), 1},
      {"pow", randomBits(27, 200000, -126, 127, false), uniform(28, 200000, -1, 1), 1},
      {"pow", uniform(29, 200000, 0.9f, 1.1f), uniform(30, 200000, -800, 800), 1},
      {"fmod", randomBits(31, 200000, -126, 127, true), randomBits(32, 200000, -126, 127, true), 0},
      {"fmod", uniform(33, 200000, -2000, 2000), uniform(34, 200000, 0.01f, 400), 0},
  };
  for (const Sweep& s : sweeps) {
    const std::string f = s.function;
    Measure m;
    // Arguments are paired by index, so bs must be at least as long as as.
    for (size_t i = 0; i < s.as.size(); ++i) {
      const float a = s.as[i], b = s.bs[i];
      float ours, expected;
      if (f == "atan2") {
        ours = maths::atan2(a, b);
        // Casting one argument is enough to select the double overload; the other is then
        // converted too.
        expected = static_cast<float>(std::atan2(static_cast<double>(a), b));
      } else if (f == "pow") {
        ours = maths::pow(a, b);
        expected = static_cast<float>(std::pow(static_cast<double>(a), b));
      } else {
        ours = maths::fmod(a, b);
        // The float overload serves here, because the exact result needs no extra precision.
        expected = std::fmod(a, b);
      }
      // Matching NaNs must count as 0, which their bit distance might not be. Zeros of opposite
      // sign also come out as 0, so only the table of special values checks the sign of a zero.
      m.add(sameFloat(ours, expected) ? 0 : ulpsApart(ours, expected), a, b);
    }
    std::printf("%-5s %7lld values: %6lld off by 1 ulp or more, worst %lld ulp at %s, %s\n",
                s.function, static_cast<long long>(m.count), static_cast<long long>(m.off),
                static_cast<long long>(m.worst), show(m.worstAt).c_str(), show(m.worstB).c_str());
    EXPECT_LE(m.worst, s.most) << f << " at " << show(m.worstAt) << ", " << show(m.worstB);
  }
}

// The reduction of a large angle needs 2/pi's bits far out: near multiples of pi/2 the
// result is small, and one wrong bit of 2/pi shows as a wrong result.
TEST(Maths, LargeAnglesReduceExactly) {
  const float angles[] = {1e4f, 1e6f, 16777216.0f, 1e10f, 1e20f, 1e30f, 3.4e38f, kMax,
                          // floats close to multiples of pi/2 (sin or cos tiny)
                          355.0f, 103993.0f, 1.07771058e8f, 2.14112598e9f, 1.50167858e16f};
  for (float x : angles)
    for (float sign : {1.0f, -1.0f}) {
      const float a = sign * x;
      // The limit is in ulps of the result, so it tightens as the result shrinks. The sine of 355
      // is about -0.00003, where an absolute error as small as one ulp just below 1 would already
      // be thousands of ulps.
      EXPECT_LE(ulpsApart(maths::sin(a), static_cast<float>(std::sin(static_cast<double>(a)))), 1)
          << "sin " << show(a);
      EXPECT_LE(ulpsApart(maths::cos(a), static_cast<float>(std::cos(static_cast<double>(a)))), 1)
          << "cos " << show(a);
    }
}

}  // namespace
}  // namespace hh::test
