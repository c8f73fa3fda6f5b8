#include "grip_play/climb_recorder.h"

#include "engine/core/world.h"
#include "grip_play/game_controller1.h"

namespace handhold {

void ClimbRecorder::onStart() {
  game_ = world().findFirst<GameController1>();
  const hh::Screen& s = world().screen();
  touches_.screen = std::make_pair(s.width, s.height);
}

void ClimbRecorder::onPhysicsStep() {
  // The controller wins in the routines after a step: the step before this one.
  if (!clearSteps_ && game_ && game_->isCleared) clearSteps_ = steps_;
  ++steps_;
  if (!clearSteps_) takeStepEvents();
}

void ClimbRecorder::takeStepEvents() {
  const double t = static_cast<double>(steps_) * kStepSeconds - kStepSeconds / 2;
  for (const hh::PointerEvent& e : world().pointer().input(world().time().stepInput).events()) {
    if (e.kind != hh::PointerEvent::Kind::Move) held_ = e.kind == hh::PointerEvent::Kind::Down;
    if (!touches_.samples.empty()) {
      const hh::PointerSample& last = touches_.samples.back();
      if (last.down == held_ && last.position == e.position) continue;
    }
    touches_.samples.push_back({t, e.position, held_});
  }
}

Climb ClimbRecorder::climb(const Climb& place) const {
  Climb c = place;
  c.replay = touches_;
  return c;
}

Climb ClimbRecorder::climb(int level) const {
  Climb place;
  place.level = level;
  return climb(place);
}

}  // namespace handhold
