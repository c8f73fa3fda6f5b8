// Which grips break, decided after each physics step from the joints the physics reports over
// their limits: a grip breaks only once it has itself been over its limit for kBreakAfterSeconds
// without a gap, so the breaking cue, shown while any grip is over, always comes first. And a
// climber that holds nothing for kDeadEndSeconds has fallen, though nothing broke.
#pragma once

#include <vector>

namespace hh {
class PhysicsWorld;
}

namespace handhold {

class Grip;

class BreakRule {
 public:
  // Unbroken over-limit load before a grip breaks, seconds (15 steps of 0.02 s).
  static constexpr float kBreakAfterSeconds = 0.3f;
  // Holding no hold (no limb fixed, none dragged) this long is a fall, seconds (50 steps).
  static constexpr float kDeadEndSeconds = 1.0f;

  // stepSeconds: the physics step, from which the step counts follow.
  explicit BreakRule(float stepSeconds);

  // The grips whose own joints the physics reported over their limits in the last step.
  static std::vector<const Grip*> overloadedGrips(const hh::PhysicsWorld& physics);

  // The whole steps in `seconds`, at least one.
  static int stepsIn(float seconds, float stepSeconds);

  struct Verdict {
    std::vector<Grip*> over;      // over their limits in this step: the cue shows
    std::vector<Grip*> breaking;  // over long enough: they break now
    bool deadEnd = false;         // nothing held for long enough
  };
  // One step. overloaded: the grips whose joints the physics reported over their limits in it;
  // holding: whether a limb is fixed to a hold or being dragged.
  Verdict step(const std::vector<Grip*>& grips, const std::vector<const Grip*>& overloaded,
               bool holding);

  int breakAfterSteps() const { return breakAfterSteps_; }
  int deadEndSteps() const { return deadEndSteps_; }

 private:
  struct Count {
    const Grip* grip;
    int steps;
  };
  int& countOf(const Grip* g);

  int breakAfterSteps_;
  int deadEndSteps_;
  std::vector<Count> overSteps_;
  int emptySteps_ = 0;
};

}  // namespace handhold
