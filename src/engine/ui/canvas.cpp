/*
 * Finds the outermost canvas above a nested one and works out how many pixels a canvas unit
 * covers. Both the factor and the size go through that root's enabled scaler, so nested canvases
 * agree with it. Creating a canvas or ray-caster also hooks up painting or pointer input.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
#include "engine/maths/maths.h"
#include "engine/ui/ui_system.h"

namespace hh {

Canvas* Canvas::rootCanvas() const {
  const Canvas* root = this;
  for (Transform* t = transform().parent(); t; t = t->parent())
    if (Canvas* c = t->object().getComponent<Canvas>()) root = c;
  return const_cast<Canvas*>(root);
}

bool Canvas::isRootCanvas() const {
  return rootCanvas() == this;
}

float Canvas::scaleFactor() const {
  Canvas* root = rootCanvas();
  const Screen& s = world().screen();
  if (auto* scaler = root->object().getComponent<CanvasScaler>(); scaler && scaler->enabled())
    return scaler->scaleFactorFor({static_cast<float>(s.width), static_cast<float>(s.height)});
  return 1.0f;
}

Vec2 Canvas::size() const {
  const Screen& s = world().screen();
  float f = scaleFactor();
  return {s.width / f, s.height / f};
}

float CanvasScaler::scaleFactorFor(Vec2 screen) const {
  // The logarithms and the division below need positive sizes.
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0)
    return 1.0f;
  float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
  float logW = maths::log2(screen.x / referenceResolution.x);
  float logH = maths::log2(screen.y / referenceResolution.y);
  // A 1600x600 screen against 800x600 at match 0.5 gives logs 1 and 0, so 2^0.5, about 1.41.
  return maths::exp2(logW + (logH - logW) * match);
}

void Canvas::onCreate() {
  ui::registerCanvasPainter();
}

void GraphicRaycaster::onCreate() {
  ui::addPointerStep(world());
}

}  // namespace hh
