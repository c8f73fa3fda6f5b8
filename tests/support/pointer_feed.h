// A frame's finger described as tests like to: where it is, whether it is held at the end of
// the frame, and whether it went down or up during it (a tap does both), as pointer events.
#pragma once

#include "engine/core/pointer.h"

namespace hh::test {

inline void feedFinger(Pointer& pointer, Vec2 at, bool held, bool pressed, bool released) {
  // Both edges in one frame: the one that leaves the finger as `held` comes second.
  if (pressed && released) pointer.addSample(at, !held);
  pointer.addSample(at, held);
}

}  // namespace hh::test
