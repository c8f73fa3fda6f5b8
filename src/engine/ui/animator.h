// A looping scale pulse (the heart's beat) on the object's Transform, which also scales a UI
// rectangle about its pivot. speed multiplies the playback rate; scaled game time drives it.
#pragma once

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace hh {

class Animator : public Component {
 public:
  float speed = 1;
  float period = 1;         // seconds per beat at speed 1
  float amplitude = 0.15f;  // extra scale at the peak of a beat
  void setSpeed(float s) { speed = s; }

  float phase() const { return phase_; }  // 0..1 within the current beat
  // 1 at rest, 1 + amplitude at the peak: a quick rise and a slower fall.
  static float pulse(float phase, float amplitude);

  void onStart() override;
  void onUpdate() override;
  void onDisable() override;

 private:
  Vec3 baseScale_{1, 1, 1};
  bool haveBase_ = false;
  float phase_ = 0;
};

}  // namespace hh
