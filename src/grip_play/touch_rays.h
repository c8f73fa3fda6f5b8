// The two touch rays through a screen point: on the climber's pick layer for the limb under the
// finger, on the wall's layer for where the finger is on the wall. Each is cast from the camera
// as it stood when the step that read the touch began (CameraGlide), the view the player saw.
#pragma once

#include <optional>

#include "engine/core/math.h"

namespace hh {
class Camera;
class World;
}  // namespace hh

namespace handhold {

class CameraGlide;
class Grip;

class TouchRays {
 public:
  // Length of both rays, world units.
  static constexpr float kLength = 20.0f;

  TouchRays(hh::World& world, hh::Camera& camera, const CameraGlide& glide);

  // The grip on the object the pick ray hits first, if any.
  Grip* limbAt(hh::Vec2 screen) const;
  // Where the wall ray meets the wall, if it does.
  std::optional<hh::Vec2> wallAt(hh::Vec2 screen) const;

 private:
  hh::Ray rayThrough(hh::Vec2 screen) const;

  hh::World& world_;
  hh::Camera& camera_;
  const CameraGlide& glide_;
};

}  // namespace handhold
