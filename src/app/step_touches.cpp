/*
 * Records each physics step's pointer events as timed samples that a replay can feed back.
 */
#include "app/step_touches.h"

#include "engine/core/world.h"

namespace handhold {

void StepTouches::start(int width, int height) {
  touches_.screen = std::make_pair(width, height);
  touches_.samples.reserve(kRoomFor);
}

void StepTouches::take(hh::World& world, long step) {
  // Step 1 is timed at 0.01 s and step 2 at 0.03 s, clear of the step boundaries.
  const double t = static_cast<double>(step) * kStepSeconds - kStepSeconds / 2;
  for (const hh::PointerEvent& e : world.pointer().input(world.time().stepInput).events()) {
    // A move keeps the held state of the event before it.
    if (e.kind != hh::PointerEvent::Kind::Move) held_ = e.kind == hh::PointerEvent::Kind::Down;
    if (!touches_.samples.empty()) {
      const hh::PointerSample& last = touches_.samples.back();
      if (last.down == held_ && last.position == e.position) continue;
    }
    touches_.samples.push_back({t, e.position, held_});
  }
}

}  // namespace handhold
