#include "app/canvas_adjuster.h"

#include <stdexcept>

#include "engine/core/world.h"
#include "engine/ui/canvas.h"

namespace handhold {

float CanvasAdjuster::matchFor(hh::Vec2 screen, hh::Vec2 reference) {
  // Compared as products, so that equal ratios are equal exactly.
  return screen.x * reference.y <= screen.y * reference.x ? 0.0f : 1.0f;
}

void CanvasAdjuster::onCreate() {
  // The advertising network's own canvas keeps its settings.
  if (object().name() == "~IronSource") return;
  if (!object().getComponent<hh::CanvasScaler>())
    throw std::logic_error("CanvasAdjuster on '" + object().name() + "' needs a CanvasScaler");
  adjust();
}

void CanvasAdjuster::adjust() {
  if (object().name() == "~IronSource") return;
  hh::CanvasScaler* scaler = object().getComponent<hh::CanvasScaler>();
  const hh::Screen& screen = world().screen();
  if (!scaler || screen.width <= 0 || screen.height <= 0) return;
  scaler->matchWidthOrHeight =
      matchFor({static_cast<float>(screen.width), static_cast<float>(screen.height)},
               scaler->referenceResolution);
}

}  // namespace handhold
