/*
 * Keeps only a glide's two ends and its start time, and works out each position from them.
 */
#include "grip_play/camera_glide.h"

#include <algorithm>

#include "easing/simple_easing.h"
#include "engine/routine/clock.h"

namespace handhold {

double CameraGlide::stepClock(const hh::Time& time) {
  return static_cast<double>(time.physicsStepCount) * time.fixedDeltaTime;
}

void CameraGlide::rest(hh::Vec3 at) {
  from_ = to_ = at;
  start_ = -1e9;
}

void CameraGlide::start(double now, float toY) {
  // Read before start_ changes, so a glide begun during another sets off from mid-path without a
  // jump.
  from_ = at(now);
  to_ = from_;
  to_.y = toY;
  start_ = now;
}

hh::Vec3 CameraGlide::at(double t) const {
  const float progress = std::clamp(static_cast<float>((t - start_) / kGlideSeconds), 0.0f, 1.0f);
  return hh::lerpClamped(from_, to_, SimpleEasing::QuartOut(progress));
}

}  // namespace handhold
