#include "easing/simple_easing.h"

#include <cmath>

// Every a * b + c must round twice, as written; a fused multiply-add would round once and
// drift from the single-precision formulas on targets that have one.
#if defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#else
#pragma GCC optimize("fp-contract=off")
#endif

namespace {

// The single-precision entry points (powf, sinf, cosf, sqrtf, exp2f): within one ulp of the
// exact value, and two to three times faster than going through double and rounding, which
// keeps the elastic curves inside their time budget.
float libPow(float x, float p) {
  return std::pow(x, p);
}
float libSin(float x) {
  return std::sin(x);
}
float libCos(float x) {
  return std::cos(x);
}
float libSqrt(float x) {
  return std::sqrt(x);
}
float libExp2(float x) {
  return std::exp2(x);
}

// ElasticIn/Out hand back t itself when t * 1e6 (a float product) rounds, halves to even, to
// 0 or 1e6: the formulas miss 0 and 1 by a little there. rint rounds exactly as nearbyint in
// the default mode but is inlined, where nearbyint is a library call that saves the flags.
bool elasticGuard(float t) {
  float r = t * 1000000.0f;
  double rounded = std::rint(static_cast<double>(r));
  return rounded == 0.0 || rounded == 1000000.0;
}

}  // namespace

// ---- shared shapes ------------------------------------------------------------------------

float SimpleEasing::powIn(float p, float t) {
  return libPow(t, p);
}

float SimpleEasing::powOut(float p, float t) {
  return 1.0f - libPow(1.0f - t, p);
}

float SimpleEasing::powInOut(float p, float t) {
  float u = t + t;
  if (u < 1.0f) return libPow(u, p) * 0.5f;
  // The absolute value folds odd powers back below 1 past t = 1.
  return 1.0f + std::fabs(libPow(2.0f - u, p)) * -0.5f;
}

float SimpleEasing::bounceOut(float t) {
  if (t < 0.36363637f) return t * 7.5625f * t;
  if (t < 0.72727275f) {
    float u = t - 0.54545456f;
    return 0.75f + u * (u * 7.5625f);
  }
  if (t < 0.90909094f) {
    float u = t - 0.8181818f;
    return 0.9375f + u * (u * 7.5625f);
  }
  float u = t - 0.95454544f;
  return 0.984375f + u * (u * 7.5625f);
}

float SimpleEasing::bounceIn(float t) {
  return 1.0f - bounceOut(1.0f - t);
}

// ---- the curves on a bare progress value --------------------------------------------------

float SimpleEasing::Liner(float t) {
  return t;
}

float SimpleEasing::QuadIn(float t) {
  return powIn(2.0f, t);
}
float SimpleEasing::QuadOut(float t) {
  return powOut(2.0f, t);
}
float SimpleEasing::QuadInOut(float t) {
  return powInOut(2.0f, t);
}
float SimpleEasing::CubicIn(float t) {
  return powIn(3.0f, t);
}
float SimpleEasing::CubicOut(float t) {
  return powOut(3.0f, t);
}
float SimpleEasing::CubicInOut(float t) {
  return powInOut(3.0f, t);
}
float SimpleEasing::QuartIn(float t) {
  return powIn(4.0f, t);
}
float SimpleEasing::QuartOut(float t) {
  return powOut(4.0f, t);
}
float SimpleEasing::QuartInOut(float t) {
  return powInOut(4.0f, t);
}
float SimpleEasing::QuintIn(float t) {
  return powIn(5.0f, t);
}
float SimpleEasing::QuintOut(float t) {
  return powOut(5.0f, t);
}
float SimpleEasing::QuintInOut(float t) {
  return powInOut(5.0f, t);
}

float SimpleEasing::SineIn(float t) {
  return 1.0f - libCos(t * PI2);
}
float SimpleEasing::SineOut(float t) {
  return libSin(t * PI2);
}
float SimpleEasing::SineInOut(float t) {
  return (libCos(t * 3.1415927f) - 1.0f) * -0.5f;
}

float SimpleEasing::BackIn(float t) {
  return t * t * (t * 2.7f - 1.7f);
}

float SimpleEasing::BackOut(float t) {
  float u = t - 1.0f;
  return 1.0f + u * u * (u * 2.7f + 1.7f);
}

float SimpleEasing::BackInOut(float t) {
  float u = t + t;
  float r;
  if (u < 1.0f) {
    r = u * u * (u * 2.525f - 1.525f);
  } else {
    float v = u - 2.0f;
    r = 2.0f + v * v * (v * 2.525f + 1.525f);
  }
  return r * 0.5f;
}

float SimpleEasing::CircIn(float t) {
  return -(libSqrt(1.0f - t * t) - 1.0f);
}

float SimpleEasing::CircOut(float t) {
  float u = t - 1.0f;
  return libSqrt(1.0f - u * u);
}

float SimpleEasing::CircInOut(float t) {
  float u = t + t;
  if (u < 1.0f) return (libSqrt(1.0f - u * u) - 1.0f) * -0.5f;
  float v = u - 2.0f;
  return (libSqrt(1.0f - v * v) + 1.0f) * 0.5f;
}

float SimpleEasing::BounceIn(float t) {
  return bounceIn(t);
}
float SimpleEasing::BounceOut(float t) {
  return bounceOut(t);
}

float SimpleEasing::BounceInOut(float t) {
  if (t < 0.5f) return (1.0f - bounceOut(1.0f - (t + t))) * 0.5f;
  return 0.5f + bounceOut(t + t - 1.0f) * 0.5f;
}

float SimpleEasing::ElasticIn(float t) {
  if (elasticGuard(t)) return t;
  float u = t - 1.0f;
  return -(libExp2(u * 10.0f) * libSin((u - 0.075f) * 6.2831855f / 0.3f));
}

float SimpleEasing::ElasticOut(float t) {
  if (elasticGuard(t)) return t;
  return libExp2(t * -10.0f) * libSin((t - 0.075f) * 6.2831855f / 0.3f) + 1.0f;
}

float SimpleEasing::ElasticInOut(float t) {
  float u = t + t;
  float v = u - 1.0f;
  float a = (v - 0.1125f) * 6.2831855f / 0.45f;
  if (u < 1.0f) return libExp2(v * 10.0f) * libSin(a) * -0.5f;
  return 1.0f + libExp2(v * -10.0f) * libSin(a) * 0.5f;
}

// ---- the range forms ----------------------------------------------------------------------

#define HH_EASING_RANGE_FORMS(Name)                                                       \
  float SimpleEasing::Name(float start, float end, float duration, float time) {          \
    return start + (end - start) * Name(time / duration);                                 \
  }                                                                                       \
  hh::Vec3 SimpleEasing::Name(hh::Vec3 start, hh::Vec3 end, float duration, float time) { \
    float e = Name(time / duration);                                                      \
    return {start.x + (end.x - start.x) * e, start.y + (end.y - start.y) * e,             \
            start.z + (end.z - start.z) * e};                                             \
  }

HH_EASING_RANGE_FORMS(Liner)
HH_EASING_RANGE_FORMS(QuadIn)
HH_EASING_RANGE_FORMS(QuadOut)
HH_EASING_RANGE_FORMS(QuadInOut)
HH_EASING_RANGE_FORMS(CubicIn)
HH_EASING_RANGE_FORMS(CubicOut)
HH_EASING_RANGE_FORMS(CubicInOut)
HH_EASING_RANGE_FORMS(QuartIn)
HH_EASING_RANGE_FORMS(QuartOut)
HH_EASING_RANGE_FORMS(QuartInOut)
HH_EASING_RANGE_FORMS(QuintIn)
HH_EASING_RANGE_FORMS(QuintOut)
HH_EASING_RANGE_FORMS(QuintInOut)
HH_EASING_RANGE_FORMS(SineIn)
HH_EASING_RANGE_FORMS(SineOut)
HH_EASING_RANGE_FORMS(SineInOut)
HH_EASING_RANGE_FORMS(BackIn)
HH_EASING_RANGE_FORMS(BackOut)
HH_EASING_RANGE_FORMS(BackInOut)
HH_EASING_RANGE_FORMS(CircIn)
HH_EASING_RANGE_FORMS(CircOut)
HH_EASING_RANGE_FORMS(CircInOut)
HH_EASING_RANGE_FORMS(BounceIn)
HH_EASING_RANGE_FORMS(BounceOut)
HH_EASING_RANGE_FORMS(BounceInOut)
HH_EASING_RANGE_FORMS(ElasticIn)
HH_EASING_RANGE_FORMS(ElasticOut)
HH_EASING_RANGE_FORMS(ElasticInOut)

#undef HH_EASING_RANGE_FORMS

// ---- the easing wait ----------------------------------------------------------------------

SimpleEasing::WaitForEasing::WaitForEasing(std::function<void(float)> onValueChange, float duration,
                                           std::function<float(float)> func, bool isUnscaledTime,
                                           int)
    : routine(Routine()),
      onValueChange(std::move(onValueChange)),
      func(std::move(func)),
      duration(duration),
      isUnscaledTime(isUnscaledTime) {
  this->onValueChange(0.0f);
}

bool SimpleEasing::WaitForEasing::keepWaiting() {
  using Stage = Steps::Stage;
  switch (routine.stage) {
    case Stage::Created:
      routine.elapsed = 0.0f;
      // Written as 0 < duration so that NaN ends at once, like 0 and below.
      if (0.0f < duration) {
        routine.stage = Stage::Running;
        return true;
      }
      routine.stage = Stage::Ended;
      onValueChange(1.0f);
      return false;
    case Stage::Running: {
      const hh::Time& frame = clock();
      routine.elapsed += isUnscaledTime ? frame.unscaledDeltaTime : frame.deltaTime;
      onValueChange(func(routine.elapsed / duration));
      if (routine.elapsed < duration) return true;
      routine.stage = Stage::Ended;
      onValueChange(1.0f);
      return false;
    }
    case Stage::Ended:
      break;
  }
  return false;
}
