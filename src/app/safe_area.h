// Keeps a rectangle inside the part of the screen a notch, rounded corners or a system bar
// leave visible (the screen's safe area): it stretches over its parent less the insets, so
// what is anchored inside it stays in view. Its parent is the canvas, which covers the screen.
#pragma once

#include "engine/core/object.h"

namespace handhold {

class SafeArea : public hh::Component {
 public:
  void onStart() override { fit(); }
  void onUpdate() override { fit(); }
  void fit();

  // A stretched child of parent with a SafeArea, fitted at once.
  static hh::SceneObject& under(hh::SceneObject& parent);
};

}  // namespace handhold
