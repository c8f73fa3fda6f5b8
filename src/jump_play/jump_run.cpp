/*
 * Plays a climb frame by frame in a sandbox world, whose game gives the height and the end and
 * whose recorder gives the step count.
 */
#include "jump_play/jump_run.h"

#include "app/best_climbs.h"
#include "jump_play/game_controller.h"
#include "jump_play/jump_recorder.h"
#include "jump_play/register.h"

namespace handhold {

JumpRun::JumpRun(const Climb& climb)
    : run_(kScene, climb, &nameJumpLayers), game_(run_.world().findFirst<GameController>()) {}

void JumpRun::frame() {
  run_.frame();
  // Looked up after each frame until found; steps() reads 0 till then.
  if (!clock_) clock_ = run_.world().findFirst<JumpRecorder>();
}

void JumpRun::stepTo(long steps) {
  while (this->steps() < steps && !run_.pastTail()) frame();
}

long JumpRun::steps() const {
  return clock_ ? clock_->steps() : 0;
}

float JumpRun::height() const {
  return game_ ? game_->height() : 0;
}

bool JumpRun::over() const {
  // The tail ends a run whose climber still hangs below the top, so heightOf's loop stops.
  return (game_ && game_->runOver()) || run_.pastTail();
}

std::optional<long> JumpRun::heightOf(const Climb& climb) {
  if (climb.mode != Climb::Mode::Jump) return std::nullopt;
  JumpRun run(climb);
  while (!run.over()) run.frame();
  return JumpBestClimb::millimetres(run.height());
}

}  // namespace handhold
