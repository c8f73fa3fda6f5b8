// The break limit on a real climb: level 1's first foot dragged out to the side and held there
// while the strain creeps it on, the same touches each time, with the grips' limit set just
// under and just over the highest load the climb reaches: under it the climber falls, over it
// it hangs on.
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

// Held a second, the climb reaches a load of about 2300 (2294 when no grip can break): a limit
// of 2250 drops the climber, one of 2350 does not, and the game's own 2000 does.
TEST(BreakLimit, TheSameStretchFallsUnderTheLimitAndHangsOnOverIt) {
  const Climb unbreakable = stretch(1e9f, 1.0f);
  EXPECT_GT(unbreakable.peak, 2250.0f);
  EXPECT_LT(unbreakable.peak, 2350.0f);
  struct Case {
    float limit;
    bool falls;
  } cases[] = {{2000, true}, {2250, true}, {2350, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    EXPECT_EQ(stretch(c.limit, 1.0f).fell, c.falls);
  }
}

}  // namespace
}  // namespace handhold::test
