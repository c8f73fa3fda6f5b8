// A scene's own entry in its world's layer collision matrix: set when the scene builds. The
// matrix starts afresh with each scene load, so the entry lasts as long as the scene.
#pragma once

#include <string>

#include "engine/core/object.h"

namespace hh {

class LayerCollisionRule : public Component {
 public:
  std::string layerA;
  std::string layerB;
  bool collide = false;

  void onCreate() override;
};

}  // namespace hh
