// A frame's finger described as tests like to: where it is, whether it is held at the end of
// the frame, and whether it went down or up during it (a tap does both), as pointer events.
#pragma once

#include "engine/core/pointer.h"
#include "engine/core/world.h"

namespace hh::test {

// What the world's last frame, and its running or last physics step, took in.
inline PointerInput frameInput(World& world) {
  return world.pointer().input(world.time().frameInput);
}
inline PointerInput stepInput(World& world) {
  return world.pointer().input(world.time().stepInput);
}

inline void feedFinger(Pointer& pointer, Vec2 at, bool held, bool pressed, bool released) {
  // Both edges in one frame: the one that leaves the finger as `held` comes second.
  if (pressed && released) pointer.addSample(at, !held);
  pointer.addSample(at, held);
}

}  // namespace hh::test
