// The simulation's version: the same touches give the same climb in every build of one
// version. Bump it with every change that can move a body by a bit (the solver, contacts,
// joints, the maths, a game rule read in a step, the floating-point options, Bullet's source):
// a climb from another version is then known to play differently (climb links carry it).
#pragma once

namespace hh::physics {

inline constexpr int kVersion = 1;

}  // namespace hh::physics
