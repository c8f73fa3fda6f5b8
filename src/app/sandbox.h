// A world that plays a climb for its own sake (a ghost, a watched link, a best played again
// under new physics): while it is one it writes no save, makes no sound or buzz, and plays
// the level (or the jump wall's seed) it was given, not the stored one. A world that never
// entered one is the player's.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/world.h"

namespace handhold {

class Sandbox : public hh::System {
 public:
  int level = 1;
  uint64_t seed = 0;  // the jump wall's

  // The world's sandbox while it is one, else null.
  static Sandbox* of(const hh::World& world) {
    Sandbox* s = world.system<Sandbox>();
    return s && s->active_ ? s : nullptr;
  }
  static void enter(hh::World& world, int level, uint64_t seed = 0) {
    Sandbox* s = world.system<Sandbox>();
    if (!s) s = &world.addSystem(std::make_unique<Sandbox>());
    s->level = level;
    s->seed = seed;
    s->active_ = true;
  }
  static void leave(hh::World& world) {
    if (Sandbox* s = world.system<Sandbox>()) s->active_ = false;
  }

 private:
  bool active_ = false;
};

}  // namespace handhold
