// The jump run's clock and its climb: counts the run's physics steps from its first (a pause
// takes none) and keeps the touches each step took (StepTouches) until the run ends (the top, a
// fall that offers "Try again", leaving), with the seed of the wall it was played on.
#pragma once

#include <optional>

#include "app/climb_link.h"
#include "app/step_touches.h"
#include "engine/core/object.h"

namespace handhold {

class GameController;

class JumpRecorder : public hh::Component {
 public:
  void onStart() override;
  void onPhysicsStep() override;

  long steps() const { return steps_; }
  // The step at which the run was seen to have ended, from 1 at its first step.
  std::optional<long> endSteps() const { return endSteps_; }
  // The run's climb: its wall's seed and its touches up to its end (so far, before it).
  Climb climb() const;

 private:
  GameController* game_ = nullptr;
  uint64_t seed_ = 0;
  long steps_ = 0;
  std::optional<long> endSteps_;
  StepTouches touches_;
};

}  // namespace handhold
