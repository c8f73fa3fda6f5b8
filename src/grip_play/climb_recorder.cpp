#include "grip_play/climb_recorder.h"

#include "engine/core/world.h"
#include "grip_play/game_controller1.h"

namespace handhold {

void ClimbRecorder::onStart() {
  game_ = world().findFirst<GameController1>();
  const hh::Screen& s = world().screen();
  touches_.start(s.width, s.height);
}

void ClimbRecorder::onPhysicsStep() {
  // The controller wins in the routines after a step: the step before this one.
  if (!clearSteps_ && game_ && game_->isCleared) clearSteps_ = steps_;
  ++steps_;
  if (!clearSteps_) touches_.take(world(), steps_);
}

Climb ClimbRecorder::climb(const Climb& place) const {
  Climb c = place;
  c.replay = touches_.replay();
  return c;
}

Climb ClimbRecorder::climb(int level) const {
  Climb place;
  place.level = level;
  return climb(place);
}

}  // namespace handhold
