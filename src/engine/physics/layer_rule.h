// A scene's own entry in the shared layer collision matrix: set when the scene builds, and put
// back as it was when the scene goes, since the matrix outlives scenes.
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
  void onDestroy() override;

 private:
  int a_ = -1, b_ = -1;
  bool before_ = true;
};

}  // namespace hh
