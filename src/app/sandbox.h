// A world that plays a climb for its own sake (a ghost, a watched link, a best played again
// under new physics): it never writes a save, makes no sound or buzz, and plays the level it
// was given, not the stored one. A world without one is the player's.
#pragma once

#include <memory>

#include "engine/core/world.h"

namespace handhold {

class Sandbox : public hh::System {
 public:
  explicit Sandbox(int level) : level(level) {}
  const int level;

  static Sandbox* of(const hh::World& world) { return world.system<Sandbox>(); }
  static void make(hh::World& world, int level) {
    world.addSystem(std::make_unique<Sandbox>(level));
  }
};

}  // namespace handhold
