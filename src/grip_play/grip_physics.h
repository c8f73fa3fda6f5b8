// The play scene's physics settings, applied while the scene lives.
#pragma once

#include <vector>

#include "engine/core/layers.h"
#include "engine/core/object.h"

namespace handhold {

// Enough solver iterations for the climber to hang still on its fixed grips.
class GripPhysics : public hh::Component {
 public:
  static constexpr int kPickLayer = 8;  // "Player": the grip points' pick colliders
  static constexpr int kWallLayer = 9;  // "Touch": the wall the finger drags across
  static constexpr int kHoldLayer = 10;
  static constexpr int kClimberLayer = 11;
  int iterations = 25;

  void onCreate() override;

  // The layers above by the names the scene files give them, for the mode table.
  static const std::vector<hh::NamedLayer>& layers();
  // Names them in a world of the grip mode's own (a ghost's, a proof's).
  static void nameLayers(hh::World& world);
};

}  // namespace handhold
