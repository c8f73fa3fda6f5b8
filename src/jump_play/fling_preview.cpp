#include "jump_play/fling_preview.h"

#include <cmath>

#include "engine/maths/maths.h"
#include "engine/physics/physics.h"
#include "jump_play/player_controller.h"

namespace handhold {

FlingPreview::Body FlingPreview::measure(const PlayerController& player) {
  Body b;
  float damping = 0;
  for (const hh::RigidBody* rb : player.bodies()) {
    b.mass += rb->mass();
    // A kinematic hand is let go by the jump; until then it does not move.
    if (!rb->isKinematic()) b.momentum += rb->velocity() * rb->mass();
    damping += rb->linearDamping() * rb->mass();
    ++b.bodies;
  }
  if (b.mass > 0) b.linearDamping = damping / b.mass;
  b.center = player.getPosition();
  return b;
}

void FlingPreview::path(const Body& body, float angle, float strength, hh::Vec3 gravity, float step,
                        int stepsPerDot, int count, std::vector<hh::Vec3>& out) {
  out.clear();
  if (body.mass <= 0) return;
  const hh::Vec3 impulse =
      PlayerController::jumpDirection(angle) * (PlayerController::kJumpImpulse * strength);
  // Both hands are pulled up on every step.
  const hh::Vec3 lift{0, 2 * PlayerController::kHandLift * strength, 0};
  hh::Vec3 v = (body.momentum + impulse * static_cast<float>(body.bodies)) / body.mass;
  const hh::Vec3 a = gravity + lift / body.mass;
  const float keep = hh::maths::pow(1 - body.linearDamping, step);
  hh::Vec3 p = body.center;
  for (int dot = 0; dot < count; ++dot) {
    for (int s = 0; s < stepsPerDot; ++s) {
      // Velocity, then damping, then position: the order of one physics step.
      v = (v + a * step) * keep;
      p += v * step;
    }
    out.push_back(p);
  }
}

}  // namespace handhold
