// The break limit on a real climb: level 1's first foot dragged out to the side and held there
// while the strain creeps it on, the same touches each time, with the grips' limit set apart.
// Over its limit a grip shows the cue and the dragged limb stops, so a load that only touches
// the limit never breaks it; a limit under the load the stopped climber keeps up for 0.3 s does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "grip_play/support/play_harness.h"

namespace handhold::test {
namespace {

using P = Grip::Position;

struct Climb {
  bool fell = false;
  float peak = 0;  // the highest joint force or torque while the heart had warned
};

// The right foot pressed a second in, swept 150 px right and 60 px down in 0.3 s and held there
// for `holdSeconds`, then let go; every grip's limit is `limit`.
Climb stretch(float limit, float holdSeconds) {
  PlayHarness h(1, "limit");
  h.idle(60);
  for (Grip* g : h.controller().gripList) {
    g->joint->setBreakForce(limit);
    g->joint->setBreakTorque(limit);
  }
  const hh::Vec2 from = h.screenOf(h.grip(P::RightFoot)->transform().position());
  const hh::Vec2 to = from + hh::Vec2{150, -60};
  Climb c;
  auto frame = [&](hh::Vec2 at, bool down) {
    h.frameAt(at, down);
    for (Grip* g : h.controller().gripList)
      if (g->joint)
        c.peak = std::max(
            {c.peak, g->joint->currentForce().length(), g->joint->currentTorque().length()});
  };
  for (int i = 0; i <= 18; ++i) frame(from + (to - from) * (i / 18.0f), true);
  for (int i = 0; i < static_cast<int>(holdSeconds * 60); ++i) frame(to, true);
  frame(to, false);
  for (int i = 0; i < 120; ++i) frame(to, false);
  c.fell = h.controller().isDead;
  return c;
}

// Held a second with no limit, the climb reaches a load of about 2100. With a limit the limb
// stops at each spell of the cue: a limit of 1250 is under the load it then keeps up (about
// 1350) and the climber falls; 1400 and the game's own 2000 are not, and it hangs on.
TEST(BreakLimit, TheSameStretchFallsUnderTheLoadItKeepsUpAndHangsOnOverIt) {
  const Climb unbreakable = stretch(1e9f, 1.0f);
  EXPECT_GT(unbreakable.peak, 2050.0f);
  EXPECT_LT(unbreakable.peak, 2150.0f);
  struct Case {
    float limit;
    bool falls;
  } cases[] = {{1250, true}, {1400, false}, {2000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    EXPECT_EQ(stretch(c.limit, 1.0f).fell, c.falls);
  }
}

}  // namespace
}  // namespace handhold::test
