#include "jump_play/jump_recorder.h"

#include "engine/core/world.h"
#include "jump_play/game_controller.h"
#include "jump_play/wall_builder.h"

namespace handhold {

void JumpRecorder::onStart() {
  game_ = world().findFirst<GameController>();
  if (const WallBuilder* wall = world().findFirst<WallBuilder>()) seed_ = wall->seed();
  const hh::Screen& s = world().screen();
  touches_.start(s.width, s.height);
}

void JumpRecorder::onPhysicsStep() {
  // The run ends in the routines after a step: the step before this one.
  if (!endSteps_ && game_ && game_->runOver()) endSteps_ = steps_;
  ++steps_;
  if (!endSteps_) touches_.take(world(), steps_);
}

Climb JumpRecorder::climb() const {
  Climb c;
  c.mode = Climb::Mode::Jump;
  c.level = 0;
  c.seed = seed_;
  c.replay = touches_.replay();
  return c;
}

}  // namespace handhold
