// The camera's glide after each release, as a function of the physics clock: the drag's ray at
// each step is cast from the camera as it stands at that step's time, so the same touches aim
// the same way at any frame rate, while the drawn camera moves once a frame.
#pragma once

#include "engine/core/math.h"

namespace hh {
struct Time;
}  // namespace hh

namespace handhold {

class CameraGlide {
 public:
  // The glide's length, seconds of game time, eased out on a quartic.
  static constexpr float kGlideSeconds = 0.5f;

  // The end of the last physics step, seconds: the clock the glide runs on.
  static double stepClock(const hh::Time& time);

  // Where the camera stands before any glide.
  void rest(hh::Vec3 at);
  // A glide from where the camera stands at `now` to the height `toY`; the latest one rules.
  void start(double now, float toY);
  // The camera's position at time t (before the latest start: where that glide set off).
  hh::Vec3 at(double t) const;
  // Whether the latest glide has reached its end by t (true with none).
  bool overBy(double t) const { return t >= start_ + kGlideSeconds; }

 private:
  hh::Vec3 from_{};
  hh::Vec3 to_{};
  double start_ = -1e9;
};

}  // namespace handhold
