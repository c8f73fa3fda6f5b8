/*
 * Shows the cursor image where the pointer is, once a first press has latched pressedOnce_. The
 * turn reads the position last set, so it belongs after follow() in the same pass.
 */
#include "grip_play/cursor.h"

#include "engine/core/pointer.h"
#include "engine/ui/ui.h"

namespace handhold {

void Cursor::follow(hh::RectTransform& cursor, hh::Image& image, const hh::PointerInput& pointer) {
  // wentDown() counts too, so a press no longer held still latches.
  pressedOnce_ = pressedOnce_ || pointer.held() || pointer.wentDown();
  if (!pressedOnce_) return;
  const hh::Vec2 at = pointer.position();
  cursor.setPosition(hh::Vec3{at.x, at.y, 0});
  hh::Color c = image.color();
  c.a = pointer.held() ? kPressedAlpha : kReleasedAlpha;
  image.setColor(c);
}

void Cursor::turnAfterPress(hh::RectTransform& cursor) {
  const hh::Vec3 e = cursor.eulerAngles();
  cursor.setEulerAngles(hh::Vec3{e.x, cursor.position().x < 0 ? kTurnLeft : kTurnRight, e.z});
}

}  // namespace handhold
