// The reach the generator and the route finder work from is the climber's own: measured again
// on the physics, it matches the table within 3%. A change to the climber, its joints or the
// controller's strain rule shows here first.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "daily/reach_measure.h"
#include "support/game_world.h"

namespace handhold::daily {
namespace {

bool close(int32_t measured, int32_t table) {
  return std::abs(measured - table) <= std::max(10, table * 3 / 100);
}

TEST(Reach, TheTableIsWhatTheClimberReaches) {
  hh::World w;
  handhold::test::useGameScenes(w);
  const MeasuredReach m = measureReach();
  for (int limb = 0; limb < 4; ++limb) {
    const LimbReach& got = m.limbs[limb];
    const LimbReach& table = kReach[limb];
    if (std::getenv("HANDHOLD_PRINT_REACH"))
      std::printf("{%d, %d, %d, %d},\n", got.up, got.out, got.in, got.down);
    SCOPED_TRACE(limb);
    EXPECT_TRUE(close(got.up, table.up)) << got.up;
    EXPECT_TRUE(close(got.out, table.out)) << got.out;
    EXPECT_TRUE(close(got.in, table.in)) << got.in;
    EXPECT_TRUE(close(got.down, table.down)) << got.down;
  }
}

// The hands reach little further up until the feet come up: the rule every wall is drawn by.
TEST(Reach, FeetGoFurtherUpThanHands) {
  for (int hand : {kLeftHand, kRightHand})
    for (int foot : {kLeftFoot, kRightFoot}) EXPECT_GT(kReach[foot].up, 4 * kReach[hand].up);
}

}  // namespace
}  // namespace handhold::daily
