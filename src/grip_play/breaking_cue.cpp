/*
 * Splits the cue between two clocks. step() runs on physics steps and keeps the overloaded blocks
 * and the creak's count, while showHeart() and blinkHolds() derive shake and flash from the clock
 * they are given. attach() comes first, as it supplies the heart and the blink material.
 */
#include "grip_play/breaking_cue.h"

#include <algorithm>
#include <cmath>

#include "app/sounds.h"
#include "engine/core/world.h"
#include "engine/maths/maths.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/ui.h"
#include "grip_play/constants.h"
#include "grip_play/grip.h"

namespace handhold {
namespace {
constexpr float kRadiansPerTurn = 6.2831853f;
}  // namespace

void BreakingCue::attach(hh::SceneObject& heart, hh::Image& fill, hh::Image& outline) {
  heart_ = &heart;
  fill_ = &fill;
  outline_ = &outline;
  blinkMat_ = hh::Material::create(hh::Material::Shader::Unlit, hh::Color{1, 1, 1, 1});
}

void BreakingCue::step(hh::World& world, const std::vector<Grip*>& over, float stepSeconds) {
  over_.clear();
  for (Grip* g : over)
    if (g->joint && g->joint->connectedBody())
      if (Block* b = g->joint->connectedBody()->object().getComponent<Block>()) over_.push_back(b);
  // Tests the grips, not the blocks found: a grip whose joint has no body still creaks, though
  // showing() stays false.
  if (over.empty()) {
    stop();
    return;
  }
  const int every = std::max(1, static_cast<int>(std::lround(kCreakEverySeconds / stepSeconds)));
  // The count starts at 0, so the first overloaded step creaks at once; with 0.02 s steps the next
  // come at counts 5 and 10, passing 0.1 and 0.2 s.
  if (steps_ % every == 0) Sounds::strain(world, static_cast<float>(steps_) * stepSeconds);
  ++steps_;
}

void BreakingCue::stop() {
  over_.clear();
  steps_ = 0;
  if (heart_) heart_->transform().setLocalEulerAngles(hh::Vec3{});
}

bool BreakingCue::flashOn(double clock) const {
  // Each half lasts 1/16 s: clock 0.05 gives floor(0.8) = 0, on; 0.07 gives floor(1.12) = 1, off.
  return static_cast<long long>(std::floor(clock * kFlashHz * 2)) % 2 == 0;
}

void BreakingCue::showHeart(double clock) {
  if (!heart_ || !showing()) return;
  const float swing = hh::maths::sin(static_cast<float>(clock) * kShakeHz * kRadiansPerTurn);
  heart_->transform().setLocalEulerAngles(hh::Vec3{0, 0, kShakeDegrees * swing});
  if (flashOn(clock)) {
    fill_->setColor(hh::Color{1, 1, 1, 1});
    outline_->setColor(Constants::heartColor3);
  }
}

void BreakingCue::blinkHolds(double clock) {
  // The holds change in the half where the heart does not flash, so the two alternate.
  if (flashOn(clock)) return;
  for (Block* b : over_)
    if (b->meshRenderer) b->meshRenderer->setMaterial(blinkMat_);
}

}  // namespace handhold
