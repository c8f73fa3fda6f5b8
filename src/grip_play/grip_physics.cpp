#include "grip_play/grip_physics.h"

#include <utility>

#include "engine/core/layers.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"

namespace handhold {

void GripPhysics::nameLayers() {
  if (hh::layers::layerToName(kHoldLayer).empty()) hh::layers::setLayerName(kHoldLayer, "Hold");
  if (hh::layers::layerToName(kClimberLayer).empty()) hh::layers::setLayerName(kClimberLayer, "Climber");
}

void GripPhysics::onCreate() {
  hh::PhysicsWorld::of(world()).setSolverIterations(iterations);
  const int player = hh::layers::kPlayer, hold = kHoldLayer, body = kClimberLayer;
  std::vector<std::pair<int, int>> off;
  for (int other : {hh::layers::kDefault, hh::layers::kTouch, player, body}) off.emplace_back(player, other);
  for (int other : {hh::layers::kDefault, hh::layers::kTouch, hold, body}) off.emplace_back(hold, other);
  off.emplace_back(body, body);
  for (auto [a, b] : off) {
    saved_.push_back({a, b, hh::physics::layerCollision(a, b)});
    hh::physics::setLayerCollision(a, b, false);
  }
}

// The matrix is shared by every world: give the next scene the one it had.
void GripPhysics::onDestroy() {
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) hh::physics::setLayerCollision(it->a, it->b, it->collide);
  saved_.clear();
}

}  // namespace handhold
