// The touch cursor: it follows the pointer, more opaque while pressed, and turns after a press
// to the side of the screen it is on. Until the first press there is no finger to show, so it
// stays where the scene put it (off screen) rather than at the untouched pointer's corner.
#pragma once

namespace hh {
class Image;
class PointerInput;
class RectTransform;
}  // namespace hh

namespace handhold {

class Cursor {
 public:
  // The cursor image's alpha while pressed (180/255) and while not (100/255).
  static constexpr float kPressedAlpha = 0.7058824f;
  static constexpr float kReleasedAlpha = 0.39215687f;
  // Its turn about its vertical axis after a press, degrees: on the left half, on the right.
  static constexpr float kTurnLeft = -75.0f;
  static constexpr float kTurnRight = 1.0f;

  void follow(hh::RectTransform& cursor, hh::Image& image, const hh::PointerInput& pointer);
  static void turnAfterPress(hh::RectTransform& cursor);

 private:
  bool pressedOnce_ = false;
};

}  // namespace handhold
