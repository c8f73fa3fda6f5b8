/*
 * Each update advances a phase and multiplies the scale captured at start, so beats do not
 * compound; disabling restores that scale.
 */
#include "engine/ui/animator.h"

#include <cmath>

#include "engine/core/world.h"
#include "engine/maths/maths.h"

namespace hh {

float Animator::pulse(float phase, float amplitude) {
  constexpr float kRise = 0.15f;
  float shape;
  if (phase < kRise) {
    shape = maths::sin(1.5707963f * phase / kRise);
  } else {
    float t = (phase - kRise) / (1 - kRise);
    shape = (1 - t) * (1 - t);
  }
  return 1 + amplitude * shape;
}

void Animator::onStart() {
  baseScale_ = transform().localScale();
  haveBase_ = true;
}

void Animator::onUpdate() {
  if (!haveBase_) onStart();
  if (period > 0) {
    phase_ += world().time().deltaTime * speed / period;
    // Keeps the fraction: 1.2 becomes 0.2, and -0.1 under a negative speed becomes 0.9.
    phase_ -= std::floor(phase_);
  }
  transform().setLocalScale(baseScale_ * pulse(phase_, amplitude));
}

void Animator::onDisable() {
  if (haveBase_) transform().setLocalScale(baseScale_);
}

}  // namespace hh
