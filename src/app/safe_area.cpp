/*
 * Stretches a rectangle over its parent and draws each edge in by the screen's inset, computed
 * again every frame so that changed insets take effect.
 */
#include "app/safe_area.h"

#include "app/ui_build.h"
#include "engine/core/world.h"
#include "engine/ui/ui.h"

namespace handhold {

void SafeArea::fit() {
  auto* rt = object().getComponent<hh::RectTransform>();
  if (!rt) return;
  const hh::Canvas* canvas = rt->canvas();
  // An inset of 90 at scale 1.5 becomes an offset of 60; without a canvas the inset is used as it
  // is.
  const float scale = canvas ? canvas->scaleFactor() : 1.0f;
  const hh::Insets& in = world().screen().safeArea;
  rt->anchorMin = {0, 0};
  rt->anchorMax = {1, 1};
  rt->setOffsetMin({in.left / scale, in.bottom / scale});
  rt->setOffsetMax({-in.right / scale, -in.top / scale});
}

hh::SceneObject& SafeArea::under(hh::SceneObject& parent) {
  hh::SceneObject& o =
      ui_build::rect(parent, "SafeArea", {{0, 0}, {1, 1}, {0, 0}, {0, 0}}).object();
  o.addComponent<SafeArea>().fit();
  return o;
}

}  // namespace handhold
