// Cameras. A camera looks along its object's forward (+z) with +y up, so at rotation 0 the
// screen's right is world +x and its top world +y. Screen points are pixels from the
// bottom-left corner of the world's screen(), which a headless run also sets.
#pragma once

#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace hh {

class Camera : public Component {
 public:
  enum class Clear { SolidColor, DepthOnly, Nothing };

  float fieldOfView = 60;  // vertical, degrees
  float nearClip = 0.3f;
  float farClip = 1000;
  float depth = 0;  // cameras draw in increasing depth
  Clear clearFlags = Clear::SolidColor;
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1};

  // The world's first active, enabled camera tagged "MainCamera", else its first active one;
  // nullptr.
  static Camera* main(const World& world);
  // The world's active, enabled cameras in drawing order (depth, then creation).
  static std::vector<Camera*> allActive(const World& world);

  // x, y in pixels; z is the distance in front of the camera along its forward axis.
  Vec3 worldToScreenPoint(Vec3 world) const;
  // Screen pixels (and z in front of the camera) back to a world point.
  Vec3 screenToWorldPoint(Vec3 screen) const;
  // From the near plane through the pixel; the direction is unit length.
  Ray screenPointToRay(Vec2 screen) const;
  Ray screenPointToRay(Vec3 screen) const { return screenPointToRay(Vec2{screen.x, screen.y}); }

  float aspect() const;  // of the current screen
  // World to GL eye space (eye looks along -z), and eye to clip space.
  Mat4 viewMatrix() const;
  Mat4 projectionMatrix() const;
};

}  // namespace hh
