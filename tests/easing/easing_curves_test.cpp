#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

#include "easing/simple_easing.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

using Form2 = float (*)(float, float, float, float);
using Form3 = hh::Vec3 (*)(hh::Vec3, hh::Vec3, float, float);

// The correctly rounded result, and the least and greatest reachable when every library call
// on the way (pow, sin, cos, sqrt, exp2) is one ulp either way; all three equal without one.
struct Expected {
  float value, least, greatest;
};

struct Form1Row {
  const char* curve;
  SimpleEasing::EasingFunc f;
  float t;
  Expected expected;
  bool library;
};
struct Form2Row {
  const char* curve;
  Form2 f;
  float start, end, duration, time;
  Expected expected;
  bool library;
};
struct Form3Row {
  const char* curve;
  Form3 f;
  hh::Vec3 start, end;
  float duration, time;
  Expected x, y, z;
  bool library;
};

// The reference rows come from easing_reference.py, which evaluates every curve in emulated
// float32 independently of this code.
#include "easing_reference.inc"

const Form1Row kForm1[] = {HH_EASING_FORM1_ROWS};
const Form2Row kForm2[] = {HH_EASING_FORM2_ROWS};
const Form3Row kForm3[] = {HH_EASING_FORM3_ROWS};

// Bit for bit (sign of zero included) for plain arithmetic; within the one-ulp-per-call
// envelope through a library function.
::testing::AssertionResult matches(float actual, const Expected& want, bool library) {
  if (std::isnan(want.value)) {
    if (std::isnan(actual)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << actual << ", want NaN";
  }
  bool ok = library ? want.least <= actual && actual <= want.greatest
                    : std::bit_cast<uint32_t>(actual) == std::bit_cast<uint32_t>(want.value);
  if (ok) return ::testing::AssertionSuccess();
  auto failure = ::testing::AssertionFailure()
                 << std::hexfloat << "got " << actual << ", want " << want.value;
  if (library) failure << " in [" << want.least << ", " << want.greatest << "]";
  return failure;
}

TEST(EasingCurves, ProgressFormMatchesSinglePrecisionReference) {
  for (const Form1Row& r : kForm1) {
    EXPECT_TRUE(matches(r.f(r.t), r.expected, r.library))
        << r.curve << "(" << std::hexfloat << r.t << ")";
  }
}

TEST(EasingCurves, EveryCurveButElasticInOutStartsAtZeroAndEndsAtOne) {
  for (const Form1Row& r : kForm1) {
    if (std::string_view(r.curve) == "ElasticInOut" || (r.t != 0.0f && r.t != 1.0f)) continue;
    EXPECT_EQ(r.f(r.t), r.t) << r.curve;
  }
}

TEST(EasingCurves, FloatRangeFormEasesTimeOverDuration) {
  for (const Form2Row& r : kForm2) {
    EXPECT_TRUE(matches(r.f(r.start, r.end, r.duration, r.time), r.expected, r.library))
        << r.curve << "(" << r.start << ", " << r.end << ", " << r.duration << ", " << r.time
        << ")";
  }
}

TEST(EasingCurves, VectorRangeFormAppliesOneFactorPerComponent) {
  for (const Form3Row& r : kForm3) {
    hh::Vec3 v = r.f(r.start, r.end, r.duration, r.time);
    SCOPED_TRACE(::testing::Message() << r.curve << " at " << r.time << " of " << r.duration);
    EXPECT_TRUE(matches(v.x, r.x, r.library));
    EXPECT_TRUE(matches(v.y, r.y, r.library));
    EXPECT_TRUE(matches(v.z, r.z, r.library));
  }
}

// Worked by hand from the formulas.
TEST(EasingCurves, RangeFormsNeitherClampNorGuardTheDuration) {
  EXPECT_EQ(SimpleEasing::Liner(0.0f, 10.0f, 1.0f, 2.0f), 20.0f);
  EXPECT_EQ(SimpleEasing::Liner(0.0f, 10.0f, 1.0f, -0.5f), -5.0f);
  EXPECT_EQ(SimpleEasing::Liner(0.0f, 10.0f, 0.0f, 1.0f), kInf);          // 1 / 0
  EXPECT_TRUE(std::isnan(SimpleEasing::Liner(0.0f, 10.0f, 0.0f, 0.0f)));  // 0 / 0
  EXPECT_EQ(SimpleEasing::QuadIn(hh::Vec3{0, 0, 0}, hh::Vec3{2, 4, 8}, 1.0f, 0.5f),
            (hh::Vec3{0.5f, 1.0f, 2.0f}));
  // 4 + (2 - 4) * 0.25: the start is the base, not the end.
  EXPECT_EQ(SimpleEasing::QuadIn(4.0f, 2.0f, 2.0f, 1.0f), 3.5f);
}

TEST(EasingCurves, FoldsAndGuardsAtTheEdges) {
  // |(2 - 3)^3| turns 1 + (-1) * (-0.5) into 1 - 0.5.
  EXPECT_EQ(SimpleEasing::CubicInOut(1.5f), 0.5f);
  EXPECT_EQ(SimpleEasing::ElasticIn(0.0000004f), 0.0000004f);
  EXPECT_EQ(SimpleEasing::ElasticOut(0.9999996f), 0.9999996f);
  // 0.0000005f * 1e6 is exactly 0.5 in float, which rounds to the even 0: the guard holds.
  EXPECT_EQ(SimpleEasing::ElasticIn(0.0000005f), 0.0000005f);
  // 1.0000005f * 1e6 is 1000000.5, which rounds to the even 1000000.
  EXPECT_EQ(SimpleEasing::ElasticOut(1.0000005f), 1.0000005f);
  EXPECT_NE(SimpleEasing::ElasticIn(0.0000006f), 0.0000006f);
  EXPECT_TRUE(std::isnan(SimpleEasing::CircIn(1.5f)));
  EXPECT_TRUE(std::isnan(SimpleEasing::CircOut(-0.5f)));
  EXPECT_TRUE(std::isnan(SimpleEasing::ElasticIn(kNaN)));
}

}  // namespace

namespace {

// Each break of the bounce (t = 4/11, 8/11, 10/11) from both sides, within half a percent: a
// break moved by 1% puts one of each pair on the wrong arc, about 0.01 off.
TEST(BounceOut, EachArcEndsAtItsBreak) {
  struct Case {
    float t, expected;
  };
  const Case cases[] = {
      {0.362f, 0.991020f}, {0.365f, 0.996264f},  // the first fall, then the first bounce
      {0.724f, 0.991081f}, {0.730f, 0.996306f},  // the first bounce, then the second
      {0.905f, 0.994502f}, {0.913f, 0.997428f},  // the second bounce, then the last
  };
  for (const Case& c : cases) EXPECT_NEAR(SimpleEasing::BounceOut(c.t), c.expected, 2e-6f) << c.t;
}

}  // namespace
