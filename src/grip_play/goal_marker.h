// The goal marker: an arrow at the top edge, beside the goal, while the goal's flag is above the
// screen.
#pragma once

#include <vector>

namespace hh {
class Camera;
class RectTransform;
}  // namespace hh

namespace handhold {

class Block;

class GoalMarker {
 public:
  // The flag's top above the goal hold, world units.
  static constexpr float kFlagHeight = 0.9f;
  // The marker's place: below the top edge, beside the goal, and at least this far from the
  // side edges; pixels.
  static constexpr float kBelowTop = 60.0f;
  static constexpr float kAside = 90.0f;
  static constexpr float kFromSides = 60.0f;

  // Shows the marker while the goal's flag top is above the screen; true while it shows.
  static bool show(hh::RectTransform& marker, const std::vector<Block*>& holds,
                   const hh::Camera& camera, float screenWidth, float screenHeight);
};

}  // namespace handhold
