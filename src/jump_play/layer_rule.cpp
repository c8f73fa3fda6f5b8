/*
 * Switches collision between two named layers while the component lives, and restores the pair's
 * earlier setting when it is destroyed.
 */
#include "jump_play/layer_rule.h"

#include <stdexcept>

#include "engine/core/layers.h"
#include "engine/physics/physics.h"

namespace handhold {

void LayerCollisionRule::onCreate() {
  a_ = hh::layers::nameToLayer(layerA);
  b_ = hh::layers::nameToLayer(layerB);
  if (a_ < 0 || b_ < 0) throw std::invalid_argument("unknown layer '" + (a_ < 0 ? layerA : layerB) + "'");
  // Read before the next call overwrites it; onDestroy has no other source for the old setting.
  before_ = hh::physics::layerCollision(a_, b_);
  hh::physics::setLayerCollision(a_, b_, collide);
}

void LayerCollisionRule::onDestroy() {
  if (a_ >= 0 && b_ >= 0) hh::physics::setLayerCollision(a_, b_, before_);
}

}  // namespace handhold
