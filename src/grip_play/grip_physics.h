// The play scene's physics settings, applied while the scene lives.
#pragma once

#include <vector>

#include "engine/core/object.h"

namespace handhold {

// Enough solver iterations for the climber to hang still on its fixed grips, and a layer
// matrix in which the pick triggers ("Player") meet only the holds ("Hold") and the climber's
// solid parts ("Climber") meet only the wall and the ground: limbs that bump into each other
// while one is dragged would wedge the body between its grips.
class GripPhysics : public hh::Component {
 public:
  static constexpr int kHoldLayer = 10;
  static constexpr int kClimberLayer = 11;
  int iterations = 25;

  // Names the layers the scene files use; call before any file loads.
  static void nameLayers();

  void onCreate() override;
  void onDestroy() override;

 private:
  struct Saved {
    int a, b;
    bool collide;
  };
  std::vector<Saved> saved_;
};

}  // namespace handhold
