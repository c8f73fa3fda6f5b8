#include "grip_play/climb_run.h"

#include "grip_play/climb_recorder.h"
#include "grip_play/game_controller1.h"

namespace handhold {

ClimbRun::ClimbRun(const Climb& climb)
    : run_("GripPlay", climb), game_(run_.world().findFirst<GameController1>()) {}

void ClimbRun::frame() {
  run_.frame();
  if (!clock_) clock_ = run_.world().findFirst<ClimbRecorder>();
}

void ClimbRun::stepTo(long steps) {
  while (this->steps() < steps && !pastTail()) frame();
}

long ClimbRun::steps() const {
  return clock_ ? clock_->steps() : 0;
}

std::optional<long> ClimbRun::clearSteps() const {
  return clock_ ? clock_->clearSteps() : std::nullopt;
}

bool ClimbRun::fallen() const {
  return game_ && game_->isDead && !game_->isCleared;
}

bool ClimbRun::over() const {
  return clearSteps() || fallen() || pastTail();
}

std::optional<long> ClimbRun::clearTime(const Climb& climb) {
  if (climb.mode != Climb::Mode::Grip) return std::nullopt;
  ClimbRun run(climb);
  while (!run.over()) run.frame();
  return run.clearSteps();
}

}  // namespace handhold
