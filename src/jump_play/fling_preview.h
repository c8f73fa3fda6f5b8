// Where a fling will carry the climber's centre. The jump gives every body the same impulse and
// pulls both hands up; summed over the body, that moves the whole climber's centre of mass like
// one point under gravity, the hands' lift and the bodies' damping, whatever the joints do
// inside it. The path follows that point, step by step as the physics integrates it, starting
// from the central body. The limbs swing about the centre of mass, so it is close, not exact.
#pragma once

#include <vector>

#include "engine/core/math.h"

namespace handhold {

class PlayerController;

struct FlingPreview {
  // The climber's bodies as they are now, summed.
  struct Body {
    float mass = 0;
    hh::Vec3 momentum{};      // the sum of mass x velocity
    float linearDamping = 0;  // mass-weighted mean, fraction lost per second
    int bodies = 0;           // each one takes the jump's impulse
    hh::Vec3 center{};        // the central body's position
  };
  static Body measure(const PlayerController& player);

  // The centre after every `stepsPerDot` physics steps of `step` seconds from the jump, `count`
  // times, for a jump at `angle` and `strength` under `gravity`.
  static void path(const Body& body, float angle, float strength, hh::Vec3 gravity, float step,
                   int stepsPerDot, int count, std::vector<hh::Vec3>& out);
};

}  // namespace handhold
