// The play scene's physics settings, applied while the scene lives.
#pragma once

#include "engine/core/object.h"

namespace handhold {

// Enough solver iterations for the climber to hang still on its fixed grips. The mode table
// names the layers below (scene files name them).
class GripPhysics : public hh::Component {
 public:
  static constexpr int kPickLayer = 8;  // "Player": the grip points' pick colliders
  static constexpr int kWallLayer = 9;  // "Touch": the wall the finger drags across
  static constexpr int kHoldLayer = 10;
  static constexpr int kClimberLayer = 11;
  int iterations = 25;

  void onCreate() override;
};

}  // namespace handhold
