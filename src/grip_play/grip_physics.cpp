/*
 * Hands the component's iteration count to its world's physics on creation.
 */
#include "grip_play/grip_physics.h"

#include "engine/core/world.h"
#include "engine/physics/physics.h"

namespace handhold {

void GripPhysics::onCreate() {
  hh::PhysicsWorld::of(world()).setSolverIterations(iterations);
}

}  // namespace handhold
