// The "breaking" cue, shown while any grip is over its break limit, apart from the heart's three
// bands: the heart shakes and flashes, the overloaded limbs' holds blink, a creak rises and the
// phone buzzes (as the vibration setting allows).
#pragma once

#include <memory>
#include <vector>

#include "engine/core/math.h"

namespace hh {
class Image;
class Material;
class SceneObject;
class World;
}  // namespace hh

namespace handhold {

class Block;
class Grip;

class BreakingCue {
 public:
  // The heart's shake: degrees either way, swings a second.
  static constexpr float kShakeDegrees = 9.0f;
  static constexpr float kShakeHz = 14.0f;
  // The heart's flash and the holds' blink, on and off times a second.
  static constexpr float kFlashHz = 8.0f;
  // A creak and a buzz each this often while the cue shows, seconds (5 steps of 0.02 s); each
  // one higher than the last.
  static constexpr float kCreakEverySeconds = 0.1f;

  void attach(hh::SceneObject& heart, hh::Image& fill, hh::Image& outline);
  // One step: the grips over their limits in it (none: the cue stops). stepSeconds: the step.
  void step(hh::World& world, const std::vector<Grip*>& over, float stepSeconds);
  void stop();
  bool showing() const { return !over_.empty(); }
  // The heart's look this step, over the band's colour the gauge set; clock: game seconds.
  void showHeart(double clock);
  // The holds of the overloaded limbs blink against their held look.
  void blinkHolds(double clock);

 private:
  bool flashOn(double clock) const;

  hh::SceneObject* heart_ = nullptr;
  hh::Image* fill_ = nullptr;
  hh::Image* outline_ = nullptr;
  std::shared_ptr<hh::Material> blinkMat_;
  std::vector<Block*> over_;
  int steps_ = 0;
};

}  // namespace handhold
