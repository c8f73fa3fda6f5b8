/*
 * Looks up two layers by name and sets whether they collide in its world's physics, throwing when
 * either name is unknown.
 */
#include "engine/physics/layer_rule.h"

#include <stdexcept>

#include "engine/core/layers.h"
#include "engine/physics/physics.h"

namespace hh {

void LayerCollisionRule::onCreate() {
  int a = layers::nameToLayer(layerA);
  int b = layers::nameToLayer(layerB);
  if (a < 0 || b < 0)
    throw std::invalid_argument("unknown layer '" + (a < 0 ? layerA : layerB) + "'");
  PhysicsWorld::of(world()).setLayerCollision(a, b, collide);
}

}  // namespace hh
