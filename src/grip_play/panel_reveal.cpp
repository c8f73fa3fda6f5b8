#include "grip_play/panel_reveal.h"

#include <algorithm>

#include "easing/simple_easing.h"
#include "engine/core/world.h"

namespace handhold {

void PanelReveal::onEnable() {
  elapsed_ = 0;
  if (card && !haveRest_) {
    rest_ = card->anchoredPosition;
    haveRest_ = true;
  }
  place();
}

void PanelReveal::onUpdate() {
  if (arrived()) return;
  elapsed_ += world().time().deltaTime;
  place();
}

void PanelReveal::place() {
  if (!card || !haveRest_) return;
  // Far enough down that the card's top edge is under its anchors (the screen's bottom for a
  // card anchored there), whatever its pivot.
  hh::Rect local = card->localRect();
  float drop = rest_.y + local.y + local.height + 20;
  float k = slideSeconds > 0 ? std::clamp((elapsed_ - delay) / slideSeconds, 0.0f, 1.0f)
                             : (elapsed_ >= delay ? 1.0f : 0.0f);
  if (k > 0 && hides) hides->setActive(false);
  float lift = k <= 0 ? 0 : SimpleEasing::BackOut(k);
  card->anchoredPosition = {rest_.x, rest_.y - drop * (1 - lift)};
}

}  // namespace handhold
