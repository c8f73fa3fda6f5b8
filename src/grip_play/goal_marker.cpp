/*
 * Finds the goal hold, projects its flag's top to the screen and shows or hides the marker by
 * whether that point is past the top edge. Without a goal the marker is hidden.
 */
#include "grip_play/goal_marker.h"

#include <algorithm>

#include "engine/render/camera.h"
#include "engine/ui/ui.h"
#include "grip_play/grip.h"

namespace handhold {

bool GoalMarker::show(hh::RectTransform& marker, const std::vector<Block*>& holds,
                      const hh::Camera& camera, float screenWidth, float screenHeight) {
  const Block* goal = nullptr;
  for (const Block* b : holds)
    if (b->isGoal) goal = b;
  bool above = false;
  hh::Vec3 at{};
  if (goal) {
    at = goal->transform().position();
    const hh::Vec3 top = camera.worldToScreenPoint(at + hh::Vec3{0, kFlagHeight, 0});
    above = top.y > screenHeight;
    // Beside the hold, toward the middle, so it never covers the hold itself.
    const float x = top.x + (top.x > screenWidth / 2 ? -kAside : kAside);
    // On a screen 1000 wide, a top at x 700 gives 610, and one at 1100 gives 1010, clamped to 940.
    // The clamp needs a width of at least 120.
    at = hh::Vec3{std::clamp(x, kFromSides, screenWidth - kFromSides), screenHeight - kBelowTop, 0};
  }
  marker.object().setActive(above);
  if (above) marker.setPosition(at);
  return above;
}

}  // namespace handhold
