// Keeps the whole of a canvas's reference layout on the screen: the canvas scales by the smaller
// of the screen's width and height ratios to the reference resolution, so it is at least that
// size in both directions and grows along the longer one (a tall phone gets a taller canvas, a
// tablet a wider one). Read again every frame, as the screen turns or a window is resized.
#pragma once

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace handhold {

class CanvasAdjuster : public hh::Component {
 public:
  void onCreate() override;
  void onUpdate() override { adjust(); }

  // The scaler's match for the screen: 0 (by width) when the width is the tighter side, else 1.
  static float matchFor(hh::Vec2 screen, hh::Vec2 reference);

 private:
  void adjust();
};

}  // namespace handhold
