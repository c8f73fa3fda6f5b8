/*
 * On creation, sets the CanvasScaler beside it to match width only, if the screen is tall enough.
 */
#include "app/canvas_adjuster.h"

#include <stdexcept>

#include "engine/core/world.h"
#include "engine/ui/canvas.h"

namespace handhold {

void CanvasAdjuster::onCreate() {
  const hh::Screen& screen = world().screen();
  if (screen.width <= 0 || screen.height / screen.width < 2) return;
  hh::CanvasScaler* scaler = object().getComponent<hh::CanvasScaler>();
  // The advertising network's own canvas keeps its settings.
  if (object().name() == "~IronSource") return;
  // Checked after both early returns, so a missing scaler throws only on tall screens.
  if (!scaler)
    throw std::logic_error("CanvasAdjuster on '" + object().name() + "' needs a CanvasScaler");
  scaler->matchWidthOrHeight = 0;
}

}  // namespace handhold
