#include "grip_play/grip_physics.h"

#include "engine/core/layers.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"

namespace handhold {

void GripPhysics::nameLayers() {
  if (hh::layers::layerToName(kHoldLayer).empty()) hh::layers::setLayerName(kHoldLayer, "Hold");
  if (hh::layers::layerToName(kClimberLayer).empty()) hh::layers::setLayerName(kClimberLayer, "Climber");
}

void GripPhysics::onCreate() { hh::PhysicsWorld::of(world()).setSolverIterations(iterations); }

}  // namespace handhold
