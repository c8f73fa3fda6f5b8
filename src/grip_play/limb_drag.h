// The dragged limb's motion: it follows the finger's point on the wall at a bounded speed that
// falls to a stop as the load nears the break limit, and after the finger lifts it finishes its
// way for a bounded time before it is let go.
#pragma once

#include "engine/core/math.h"

namespace handhold {

class Block;
class Grip;
class LoadGauge;

class LimbDrag {
 public:
  // Top speed of a dragged limb, world units per second: a swipe pulls the body no harder than
  // a slow drag does.
  static constexpr float kDragSpeed = 2.5f;
  // As the load (this step's sample) rises from kEaseFrom to kHoldFrom (fractions of the break
  // limit) the limb slows to a stop, and there it waits until the heart has shown red for
  // kWarnSeconds within the last second; only then does it creep on at kStrainedDragSpeed
  // (world units per second).
  static constexpr float kEaseFrom = 0.3f;
  static constexpr float kHoldFrom = 0.55f;
  static constexpr float kWarnSeconds = 0.35f;
  static constexpr float kStrainedDragSpeed = 0.25f;
  // On fewer than three holds: how many of the latest load samples (one a step) the speed goes
  // by, and the share of the speed left to the limb.
  static constexpr int kThrottleSamples = 10;
  static constexpr float kSparseSpeedShare = 0.3f;
  // How fast the limb may gain or lose speed, world units per second squared: a kinematic limb
  // that goes from rest to full speed in one step, or stops dead from it, slams the climber's
  // chain into its grips.
  static constexpr float kDragAccel = 10.0f;
  // After the finger lifts, a limb still on its way finishes it for at most this long, seconds
  // (50 steps of 0.02 s).
  static constexpr float kReleaseTravelSeconds = 1.0f;

  // stepSeconds: the physics step.
  explicit LimbDrag(float stepSeconds);

  // The limb's top speed at a load sample after `redSeconds` of red in the last second.
  static float speedAt(float load, float redSeconds);

  // Takes the limb; `grabOffset` is its offset from the wall point under the finger, `from` the
  // hold it was fixed to, if any.
  void pick(Grip& g, hh::Vec2 grabOffset, const Block* from);
  // The finger's point on the wall this step.
  void aimAt(hh::Vec2 wallPoint);
  // The finger is off: from now the limb finishes its way alone.
  void lift();
  // One step toward the target; fixedLimbs: how many limbs hold a hold; breaking: a grip is
  // over its limit, and the limb holds where it is, so no pull goes on past the cue. True once
  // there.
  bool step(const LoadGauge& gauge, int fixedLimbs, bool breaking);
  // Whether the lifted limb is to be let go now: it arrived, the strain stopped it, or its time
  // to finish is up.
  bool dueToLetGo(bool arrived) const;
  // Lets the limb go (its controller fixes or frees it).
  void drop();

  Grip* held() const { return held_; }
  const Block* pickedFrom() const { return from_; }
  bool lifted() const { return lifted_; }
  hh::Vec2 target() const { return target_; }

 private:
  float stepSeconds_;
  int releaseTravelSteps_;
  Grip* held_ = nullptr;
  const Block* from_ = nullptr;
  hh::Vec2 grabOffset_{};
  hh::Vec2 target_{};
  float speed_ = 0;
  bool lifted_ = false;
  int stepsSinceLift_ = 0;
};

}  // namespace handhold
