// Easing curves: 28 named curves from progress (0..1) to an eased value, each in three forms:
//   X(t)                                    the eased value at progress t
//   X(start, end, duration, time)           start + (end - start) * X(time / duration)
//   X(Vec3 start, Vec3 end, duration, time) the same factor applied to x, y and z
// All in single precision, with no clamping: progress outside 0..1 extrapolates the formula.
//
// WaitForEasing drives one eased animation from a frame routine:
//   co_await SimpleEasing::WaitForEasing([&](float v) { ... }, 0.5f, SimpleEasing::QuartOut,
//   false);
// Safe to await as a temporary and to stop mid-wait. Its callbacks, when given as temporaries,
// must own nothing (capture by reference or plain values): g++ 12 destroys a lambda temporary
// of a co_await twice when the routine stops there. An owning callback is named first:
//   std::function<void(float)> show = [label](float v) { ... };
//   co_await SimpleEasing::WaitForEasing(show, 0.5f, SimpleEasing::QuartOut, false);
#pragma once

#include <functional>
#include <type_traits>
#include <utility>

#include "engine/core/math.h"
#include "engine/routine/routine.h"

// Declares the three forms of one curve.
#define HH_EASING_CURVE(Name)                                            \
  static float Name(float t);                                            \
  static float Name(float start, float end, float duration, float time); \
  static hh::Vec3 Name(hh::Vec3 start, hh::Vec3 end, float duration, float time);

class SimpleEasing {
 public:
  using EasingFunc = float (*)(float);

  HH_EASING_CURVE(Liner)
  HH_EASING_CURVE(QuadIn)
  HH_EASING_CURVE(QuadOut)
  HH_EASING_CURVE(QuadInOut)
  HH_EASING_CURVE(CubicIn)
  HH_EASING_CURVE(CubicOut)
  HH_EASING_CURVE(CubicInOut)
  HH_EASING_CURVE(QuartIn)
  HH_EASING_CURVE(QuartOut)
  HH_EASING_CURVE(QuartInOut)
  HH_EASING_CURVE(QuintIn)
  HH_EASING_CURVE(QuintOut)
  HH_EASING_CURVE(QuintInOut)
  HH_EASING_CURVE(SineIn)
  HH_EASING_CURVE(SineOut)
  HH_EASING_CURVE(SineInOut)
  HH_EASING_CURVE(BackIn)
  HH_EASING_CURVE(BackOut)
  HH_EASING_CURVE(BackInOut)
  HH_EASING_CURVE(CircIn)
  HH_EASING_CURVE(CircOut)
  HH_EASING_CURVE(CircInOut)
  HH_EASING_CURVE(BounceIn)
  HH_EASING_CURVE(BounceOut)
  HH_EASING_CURVE(BounceInOut)
  HH_EASING_CURVE(ElasticIn)
  HH_EASING_CURVE(ElasticOut)
  HH_EASING_CURVE(ElasticInOut)

  class WaitForEasing;

 private:
  // pi / 2, not 2 pi.
  static constexpr float PI2 = 1.5707964f;

  static float powIn(float p, float t);
  static float powOut(float p, float t);
  static float powInOut(float p, float t);
  static float bounceOut(float t);
  static float bounceIn(float t);
};

#undef HH_EASING_CURVE

// Feeds eased values to a callback once per poll until `duration` has passed on the chosen
// clock. The callback gets 0 from the constructor, nothing on the first poll, func(elapsed /
// duration) on every later one, and 1 right after the value of the last step. A duration of
// 0 or less (or NaN) ends on the first poll with a 1 and never calls func.
class SimpleEasing::WaitForEasing : public hh::Waitable {
 public:
  template <class V>
  requires hh::AwaitSafeCallable<V> && std::is_invocable_v<V&, float> WaitForEasing(
      V&& onValueChange, float duration, EasingFunc func, bool isUnscaledTime)
      : WaitForEasing(std::function<void(float)>(std::forward<V>(onValueChange)), duration,
                      std::function<float(float)>(func), isUnscaledTime, 0) {}

  // Any other callable curve (a capturing lambda, a function object). A plain curve name or
  // a capture-free lambda takes the overload above, so naming an overloaded curve still works.
  template <class V, class F>
  requires hh::AwaitSafeCallable<V> && std::is_invocable_v<V&, float> && hh::AwaitSafeCallable<F> &&
      (!std::is_convertible_v<F, EasingFunc>)&&std::is_invocable_r_v<
          float, F&, float> WaitForEasing(V&& onValueChange, float duration, F&& func,
                                          bool isUnscaledTime)
      : WaitForEasing(std::function<void(float)>(std::forward<V>(onValueChange)), duration,
                      std::function<float(float)>(std::forward<F>(func)), isUnscaledTime, 0) {}

  // Polled by the routine that awaits it, on that routine's world's clock. Polled by hand, it
  // needs setClock first.
  bool keepWaiting() override;

 private:
  // Where the animation is: armed on the first poll, then one step per poll.
  struct Steps {
    enum class Stage { Created, Running, Ended };
    Stage stage = Stage::Created;
    float elapsed = 0;
  };

  WaitForEasing(std::function<void(float)> onValueChange, float duration,
                std::function<float(float)> func, bool isUnscaledTime, int);
  static Steps Routine() { return {}; }

  Steps routine;
  std::function<void(float)> onValueChange;
  std::function<float(float)> func;
  float duration;
  bool isUnscaledTime;
};
