// Joint limits and the heart gauge's colours, shared by the grip points and the controller.
#pragma once

#include "engine/core/math.h"

namespace handhold {

class Constants {
 public:
  static constexpr float jointForceLimit = 2000.0f;
  static constexpr float jointTorqueLimit = 2000.0f;
  // Bluish green, amber and vermillion: told apart with any of the common colour-vision
  // deficiencies, where green against pure red is not.
  static inline const hh::Color heartColor1{0.0f, 0.62f, 0.45f, 1.0f};
  static inline const hh::Color heartColor2{0.95f, 0.7f, 0.0f, 1.0f};
  static inline const hh::Color heartColor3{0.84f, 0.2f, 0.0f, 1.0f};

  // A limb takes a hold only when its centre is this close to the hold's visible surface,
  // so nothing is left fixed in the air beside a hold whose catch volume it grazed.
  static constexpr float catchReach = 0.1f;
};

}  // namespace handhold
