/*
 * Builds the pieces once, then places each from the elapsed time by formula instead of adding up
 * frame by frame, so the frame rate does not bend the paths. Enabling it again restarts the clock
 * and reuses the pieces.
 */
#include "grip_play/clear_effect.h"

#include <algorithm>
#include <cmath>

#include "easing/simple_easing.h"
#include "engine/core/world.h"
#include "engine/maths/maths.h"

namespace handhold {

float ClearEffect::next01() {
  rng_ = rng_ * 1664525u + 1013904223u;
  // The top 24 bits over 2^24 give 0 up to but not including 1, which a float holds exactly.
  return static_cast<float>(rng_ >> 8) / static_cast<float>(1u << 24);
}

void ClearEffect::onEnable() {
  elapsed_ = 0;
  // Stopping on empty colors also keeps the modulo below from dividing by zero.
  if (!pieces_.empty() || colors.empty()) return;
  for (int i = 0; i < count; ++i) {
    hh::SceneObject& o = world().createObject("Confetti");
    o.transform().setParent(&object().transform(), false);
    auto& rt = o.addComponent<hh::RectTransform>();
    float size = 22 + 26 * next01();
    rt.sizeDelta = {size, size * (0.5f + 0.5f * next01())};
    auto& img = o.addComponent<hh::Image>();
    img.setRaycastTarget(false);
    img.setColor(colors[static_cast<size_t>(i) % colors.size()]);
    // A fan aimed upwards from the bottom centre, a little wider than the screen.
    float angle = (90 + (next01() - 0.5f) * 80) * hh::kDegToRad;
    // With the default speed, 1430 to 2600 units a second; the fastest, going straight up, would
    // peak at 2600² / (2 × 2600) = 1300 units after 1 s.
    float v = speed * (0.55f + 0.45f * next01());
    pieces_.push_back({&rt,
                       &img,
                       {hh::maths::cos(angle) * v, hh::maths::sin(angle) * v},
                       (next01() - 0.5f) * 900,
                       0.25f * next01()});
  }
}

void ClearEffect::onUpdate() {
  elapsed_ += world().time().deltaTime;
  if (banner) {
    float k = std::clamp((elapsed_ - bannerDelay) / 0.6f, 0.0f, 1.0f);
    float s = SimpleEasing::BackOut(k);
    banner->transform().setLocalScale({s, s, 1});
  }
  for (const Piece& p : pieces_) {
    // Bursts repeat while the effect shows, with a short gap between them.
    float t = elapsed_ - p.delay;
    // By default a cycle is 2.8 s: t = 3.0 wraps to 0.2, in flight again, while 2.4 to 2.8 is the
    // hidden gap.
    if (t >= 0) t = hh::maths::fmod(t, lifetime + 0.4f);
    bool visible = t >= 0 && t < lifetime;
    p.image->setEnabled(visible);
    if (!visible) continue;
    // From the bottom centre of the parent rectangle (canvas units).
    hh::Vec2 pos{p.velocity.x * t, p.velocity.y * t - 0.5f * gravity * t * t};
    p.rect->anchorMin = p.rect->anchorMax = {0.5f, 0.0f};
    p.rect->anchoredPosition = pos;
    p.rect->transform().setLocalEulerAngles({0, 0, p.spin * t});
    hh::Color c = p.image->color();
    // Fades over the last half second: at t = 2.15 of 2.4, alpha is 0.25 / 0.5 = 0.5.
    c.a = t > lifetime - 0.5f ? (lifetime - t) / 0.5f : 1.0f;
    p.image->setColor(c);
  }
}

}  // namespace handhold
