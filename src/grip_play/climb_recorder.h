// The level's clock and its touches: counts the level's physics steps from its first (a pause
// takes none) and keeps the pointer events each step took (StepTouches), so the climb played
// again from the scene's start hands every step the same events.
#pragma once

#include <optional>

#include "app/climb_link.h"
#include "app/step_touches.h"
#include "engine/core/object.h"

namespace handhold {

class GameController1;

class ClimbRecorder : public hh::Component {
 public:
  void onStart() override;
  void onPhysicsStep() override;

  // Physics steps the level has taken so far.
  long steps() const { return steps_; }
  // The step of the winning release, counted from 1 at the level's first step.
  std::optional<long> clearSteps() const { return clearSteps_; }
  // The touches up to the clear (all of them before it), from the level's start, as a climb
  // of `place` (its mode, level and seed).
  Climb climb(const Climb& place) const;
  // Of a grip level.
  Climb climb(int level) const;

 private:
  GameController1* game_ = nullptr;
  long steps_ = 0;
  std::optional<long> clearSteps_;
  StepTouches touches_;
};

}  // namespace handhold
