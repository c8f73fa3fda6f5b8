/*
 * Sets the physics world's solver iterations when the component is created, and names the layers
 * from one shared table.
 */
#include "grip_play/grip_physics.h"

#include "engine/core/world.h"
#include "engine/physics/physics.h"

namespace handhold {

void GripPhysics::onCreate() {
  // The count is read once here, so changing iterations afterwards does not reach the solver.
  hh::PhysicsWorld::of(world()).setSolverIterations(iterations);
}

const std::vector<hh::NamedLayer>& GripPhysics::layers() {
  static const std::vector<hh::NamedLayer> table{{kPickLayer, "Player"},
                                                 {kWallLayer, "Touch"},
                                                 {kHoldLayer, "Hold"},
                                                 {kClimberLayer, "Climber"}};
  return table;
}

void GripPhysics::nameLayers(hh::World& world) {
  for (const hh::NamedLayer& layer : layers()) world.layers().name(layer);
}

}  // namespace handhold
