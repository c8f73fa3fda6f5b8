/*
 * Resolves two layer names on creation and writes their collide flag into the world's matrix; an
 * unknown name throws before anything is written.
 */
#include "engine/physics/layer_rule.h"

#include <stdexcept>

#include "engine/core/layers.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"

namespace hh {

void LayerCollisionRule::onCreate() {
  const LayerNames& names = world().layers();
  int a = names.layerOf(layerA);
  int b = names.layerOf(layerB);
  if (a < 0 || b < 0)
    throw std::invalid_argument("unknown layer '" + (a < 0 ? layerA : layerB) + "'");
  PhysicsWorld::of(world()).setLayerCollision(a, b, collide);
}

}  // namespace hh
