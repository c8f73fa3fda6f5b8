/*
 * Plays a climb in a world of its own and reads the outcome from that world's recorder and
 * controller. Callers repeat frame() until over(), then ask for clearSteps().
 */
#include "grip_play/climb_run.h"

#include "grip_play/climb_recorder.h"
#include "grip_play/game_controller1.h"
#include "grip_play/grip_physics.h"

namespace handhold {

ClimbRun::ClimbRun(const Climb& climb, std::shared_ptr<const hh::Template> wall)
    : run_("GripPlay", climb, &GripPhysics::nameLayers, std::move(wall)),
      game_(run_.world().findFirst<GameController1>()) {}

void ClimbRun::frame() {
  run_.frame();
  // Looked up after each frame until found; before that steps() is 0 and there is no clear.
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
  // Without pastTail(), a climb that neither clears nor falls would keep clearTime() looping.
  return clearSteps() || fallen() || pastTail();
}

std::optional<long> ClimbRun::clearTime(const Climb& climb,
                                        std::shared_ptr<const hh::Template> wall) {
  // Refused before a world is built for it.
  if (climb.mode == Climb::Mode::Jump || (climb.mode != Climb::Mode::Grip && !wall))
    return std::nullopt;
  ClimbRun run(climb, std::move(wall));
  while (!run.over()) run.frame();
  return run.clearSteps();
}

}  // namespace handhold
