// Screen-space overlay canvases, their scalers and ray-casters.
#pragma once

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace hh {

// Everything under this object draws over the 3D view, canvases in increasing sortingOrder
// (ties in creation order). A disabled canvas draws nothing and takes no pointer input.
class Canvas : public Component {
 public:
  int sortingOrder = 0;

  void onCreate() override;

  // Canvas units to pixels: the scaler's factor on this object, else 1 (a nested canvas uses
  // its root's).
  float scaleFactor() const;
  // The canvas's size in canvas units (the screen divided by the factor).
  Vec2 size() const;
  bool isRootCanvas() const;
  Canvas* rootCanvas() const;
};

// Scales a canvas with the screen: the factor blends, in log space, the width ratio and the
// height ratio to the reference resolution by matchWidthOrHeight (0 width, 1 height).
class CanvasScaler : public Component {
 public:
  Vec2 referenceResolution{800, 600};
  float matchWidthOrHeight = 0;

  float scaleFactorFor(Vec2 screenPixels) const;
};

// A canvas with a ray-caster receives pointer input: the topmost raycast-target graphic
// under the pointer, on the highest-sorting such canvas, takes a press.
class GraphicRaycaster : public Component {
 public:
  void onCreate() override;
};

}  // namespace hh
