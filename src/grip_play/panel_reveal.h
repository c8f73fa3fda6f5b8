// Brings an end-of-level panel in after the moment it follows has played out: for `delay`
// seconds of game time after the panel shows, its card waits below the screen, so the fall or
// the hand on the flag stays in view; then it slides up to where the scene put it.
#pragma once

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/ui/rect_transform.h"

namespace handhold {

class PanelReveal : public hh::Component {
 public:
  hh::Ref<hh::RectTransform> card;  // the part that slides; placed at rest in the scene
  float delay = 1.0f;
  float slideSeconds = 0.45f;
  // What the card would half cover at rest (the level badge), hidden as the card comes in.
  hh::Ref<hh::SceneObject> hides;

  void onEnable() override;
  void onUpdate() override;
  // The card has arrived where the scene put it.
  bool arrived() const { return elapsed_ >= delay + slideSeconds; }
  float elapsed() const { return elapsed_; }

 private:
  void place();
  hh::Vec2 rest_{};
  bool haveRest_ = false;
  float elapsed_ = 0;
};

}  // namespace handhold
