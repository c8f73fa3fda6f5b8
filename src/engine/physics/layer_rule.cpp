#include "engine/physics/layer_rule.h"

#include <stdexcept>

#include "engine/core/layers.h"
#include "engine/physics/physics.h"

namespace hh {

void LayerCollisionRule::onCreate() {
  a_ = layers::nameToLayer(layerA);
  b_ = layers::nameToLayer(layerB);
  if (a_ < 0 || b_ < 0) throw std::invalid_argument("unknown layer '" + (a_ < 0 ? layerA : layerB) + "'");
  before_ = physics::layerCollision(a_, b_);
  physics::setLayerCollision(a_, b_, collide);
}

void LayerCollisionRule::onDestroy() {
  if (a_ >= 0 && b_ >= 0) physics::setLayerCollision(a_, b_, before_);
}

}  // namespace hh
