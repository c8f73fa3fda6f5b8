// The win celebration: a banner that pops in and a burst of coloured squares that fly up,
// spin and fall. It builds its pieces the first time its object is activated.
#pragma once

#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace handhold {

class ClearEffect : public hh::Component {
 public:
  int count = 70;
  float speed = 2600;    // launch speed, canvas units per second
  float gravity = 2600;  // canvas units per second squared
  float lifetime = 2.4f;
  hh::Ref<hh::RectTransform> banner;  // scaled in with a springy curve, optional
  float bannerDelay = 0;              // seconds before the banner starts to grow
  std::vector<hh::Color> colors{{1, 0.35f, 0.35f, 1},
                                {1, 0.8f, 0.2f, 1},
                                {0.3f, 0.85f, 0.45f, 1},
                                {0.3f, 0.6f, 1, 1},
                                {0.85f, 0.45f, 1, 1}};

  void onEnable() override;
  void onUpdate() override;
  float elapsed() const { return elapsed_; }
  size_t pieceCount() const { return pieces_.size(); }

 private:
  struct Piece {
    hh::RectTransform* rect;
    hh::Image* image;
    hh::Vec2 velocity;
    float spin;
    float delay;
  };
  float next01();
  std::vector<Piece> pieces_;
  float elapsed_ = 0;
  uint32_t rng_ = 0x9e3779b9u;
};

}  // namespace handhold
