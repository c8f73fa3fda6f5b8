// UI rectangles on screen-space overlay canvases.
//
// A RectTransform is placed in its parent's rectangle (the nearest ancestor with a
// RectTransform, or the canvas, which covers the whole screen) by anchors, a pivot and offsets,
// in canvas units; the canvas scaler's factor turns canvas units into screen pixels. Rotation
// and scale come from the object's Transform (local rotation about the pivot; a rotation about
// x or y foreshortens the rectangle, as an orthographic view of it would). Screen pixels count
// from the bottom-left corner.
#pragma once

#include <array>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace hh {

class Canvas;

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  Vec2 min() const { return {x, y}; }
  Vec2 max() const { return {x + width, y + height}; }
  Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  friend bool operator==(Rect, Rect) = default;
};

// p' = (a*x + c*y + tx, b*x + d*y + ty)
struct Affine2 {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  Affine2 then(const Affine2& outer) const;  // outer after this
  bool invert(Affine2& out) const;           // false when singular
};

class RectTransform : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{};   // pivot relative to the anchors' reference point, canvas units
  Vec2 sizeDelta{100, 100};  // size minus the anchors' span, canvas units

  // The lower-left and upper-right corners relative to the anchors (canvas units). Setting one
  // moves that edge and keeps the other.
  Vec2 offsetMin() const;
  Vec2 offsetMax() const;
  void setOffsetMin(Vec2 v);
  void setOffsetMax(Vec2 v);
  // Anchors (0, 0)..(1, 1) and both offsets 0: the parent's whole rectangle.
  void stretchToParent();

  // The pivot in screen pixels, z 0. setPosition ignores z and moves the anchored position.
  Vec3 position() const;
  void setPosition(Vec3 screenPixels);
  void setPosition(Vec2 screenPixels) { setPosition(Vec3{screenPixels.x, screenPixels.y, 0}); }
  // World Euler angles of the object's Transform (degrees; z turns it in the screen's plane).
  Vec3 eulerAngles() const;
  void setEulerAngles(Vec3 degrees);

  // The rectangle relative to the pivot, in canvas units, before rotation and scale.
  Rect localRect() const;
  // The same in screen pixels (canvas scale applied).
  Rect rect() const;
  // Corners on the screen in pixels: lower-left, upper-left, upper-right, lower-right.
  std::array<Vec2, 4> screenCorners() const;
  bool containsScreenPoint(Vec2 p) const;

  // Local rectangle coordinates (relative to the pivot) to screen pixels.
  Affine2 localToScreen() const;
  // The canvas this rectangle belongs to (the nearest one up the hierarchy), or nullptr.
  Canvas* canvas() const;
  RectTransform* parentRect() const;

  void onCreate() override;

 private:
  friend void registerUiComponents();
  // Offsets from a scene file wait for the pivot and anchors, which may come later.
  bool fileOffsetMin_ = false, fileOffsetMax_ = false;
  Vec2 pendingOffsetMin_{}, pendingOffsetMax_{};

  struct Layout {
    Rect local;        // relative to the pivot, canvas units
    Affine2 toScreen;  // local to screen pixels
    Affine2 parentToScreen;
    Vec2 anchorRef;  // anchors' reference point in the parent's local space
  };
  Layout layout() const;
};

}  // namespace hh
