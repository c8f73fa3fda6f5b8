#include "grip_play/limb_drag.h"

#include <algorithm>
#include <cmath>

#include "grip_play/grip.h"
#include "grip_play/load_gauge.h"

namespace handhold {

LimbDrag::LimbDrag(float stepSeconds)
    : stepSeconds_(stepSeconds),
      releaseTravelSteps_(
          std::max(1, static_cast<int>(std::lround(kReleaseTravelSeconds / stepSeconds)))) {}

float LimbDrag::speedAt(float load, float redSeconds) {
  const float ease = std::clamp((kHoldFrom - load) / (kHoldFrom - kEaseFrom), 0.0f, 1.0f);
  return std::max(kDragSpeed * ease, redSeconds >= kWarnSeconds ? kStrainedDragSpeed : 0.0f);
}

void LimbDrag::pick(Grip& g, hh::Vec2 grabOffset, const Block* from) {
  held_ = &g;
  from_ = from;
  grabOffset_ = grabOffset;
  const hh::Vec3 p = g.rb->position();
  target_ = {p.x, p.y};
  speed_ = 0;
  lifted_ = false;
  stepsSinceLift_ = 0;
}

void LimbDrag::aimAt(hh::Vec2 wallPoint) {
  target_ = wallPoint + grabOffset_;
}

void LimbDrag::lift() {
  lifted_ = true;
  stepsSinceLift_ = 0;
}

bool LimbDrag::step(const LoadGauge& gauge, int fixedLimbs, bool breaking) {
  if (lifted_) ++stepsSinceLift_;  // 1 in the step of the lift itself
  const hh::Vec3 p = held_->rb->position();
  hh::Vec2 toTarget = target_ - hh::Vec2{p.x, p.y};
  // On fewer than three holds the climber swings at the least pull and its load with it: the
  // limb goes slower, and by the highest of the last few samples, not by a dip between peaks.
  const bool sparse = fixedLimbs < 3;
  const float load = sparse ? gauge.peakOfLatest(kThrottleSamples) : gauge.latest();
  // No creep once the finger is off: nothing on the screen would stop it.
  const float redSeconds = lifted_ ? 0.0f : gauge.redSeconds();
  const float top = speedAt(load, redSeconds) * (sparse ? kSparseSpeedShare : 1.0f);
  const float distance = toTarget.length();
  // It gathers speed and brakes at the same bounded rate, so a limb arrives the same way after
  // a quick swipe as after a slow one, and never stops dead at full speed.
  const float braking = std::sqrt(2 * kDragAccel * distance);
  const float gained = std::min({top, speed_ + kDragAccel * stepSeconds_, braking});
  speed_ = breaking ? std::max(0.0f, std::min(gained, speed_ - kDragAccel * stepSeconds_)) : gained;
  const float maxStep = speed_ * stepSeconds_;
  if (distance > maxStep) toTarget = toTarget * (maxStep / distance);
  held_->rb->setPosition(hh::Vec3{p.x + toTarget.x, p.y + toTarget.y, p.z});
  held_->transform().setLocalRotation(held_->defaultRot);
  return distance <= maxStep;
}

bool LimbDrag::dueToLetGo(bool arrived) const {
  // A limb the strain has stopped lets go where it is once the finger is off, or the climber
  // would be pulled on with no finger on the screen to stop it.
  return lifted_ && (arrived || speed_ == 0 || stepsSinceLift_ > releaseTravelSteps_);
}

void LimbDrag::drop() {
  held_ = nullptr;
  from_ = nullptr;
  lifted_ = false;
}

}  // namespace handhold
