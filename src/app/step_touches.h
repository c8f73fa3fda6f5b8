// The touches of a run as its physics steps took them: each step's pointer events, timed in the
// middle of that step from the scene's start, so the run played again from the scene's start
// hands every step the same events. A sample repeating the last one adds nothing.
#pragma once

#include "engine/runtime/replay.h"

namespace hh {
class World;
}

namespace handhold {

class StepTouches {
 public:
  static constexpr double kStepSeconds = 0.02;
  // Room made at the start: the climb to the jump wall's top takes 184.
  static constexpr size_t kRoomFor = 2048;

  // The events the world's last physics step took, that step being the run's `step`th from 1.
  void take(hh::World& world, long step);
  const hh::Replay& replay() const { return touches_; }
  // Also makes room for a long run's touches at once: a steady frame takes no memory.
  void start(int width, int height);

 private:
  hh::Replay touches_;
  bool held_ = false;
};

}  // namespace handhold
