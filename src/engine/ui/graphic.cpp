/*
 * Ensures a graphic has a rectangle from its creation on, and finds its canvas through that
 * rectangle.
 */
#include "engine/ui/graphic.h"

#include "engine/ui/rect_transform.h"

namespace hh {

RectTransform& Graphic::rectTransform() {
  if (auto* r = object().getComponent<RectTransform>()) return *r;
  return object().addComponent<RectTransform>();
}

Canvas* Graphic::canvas() const {
  if (auto* r = object().getComponent<RectTransform>()) return r->canvas();
  return nullptr;
}

void Graphic::onCreate() {
  rectTransform();
}

}  // namespace hh
