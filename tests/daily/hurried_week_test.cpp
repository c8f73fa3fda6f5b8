// A week of walls climbed as a hurried player climbs: each proof's route with 0.15-second swipes,
// let go a quarter second after the finger stops, the next press half a second after. The
// proof's pace never shows the heart red; hurried play may, and may fall, but every fall comes
// after the breaking cue has shown for the break rule's 15 steps of 0.02 s in a row: the first
// and the fifteenth lie 0.28 s apart, so the cue shows at the end of at least 16 frames of 1/60 s
// before the fall.
// Difficulty rises over the week: Monday's goal lowest and route shortest, Sunday's highest
// and longest. The proof's own stop at the first red frame is checked on a reach too far.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "daily/calendar.h"
#include "daily/proof_run.h"
#include "daily/route_finder.h"
#include "grip_play/game_controller1.h"
#include "support/game_world.h"

namespace handhold::daily {
namespace {

class HurriedWeek : public ::testing::Test {
 protected:
  void SetUp() override { handhold::test::useGameScenes(registry_); }
  hh::World registry_;
};

TEST_F(HurriedWeek, FallsOnlyAfterTheFullWarningAndTheWeekGetsHarder) {
  const MovePace hurried{9, 15, 30};
  int32_t lastGoal = -100000;
  size_t lastMoves = 0, mondayMoves = 0;
  for (int32_t day = 1106; day <= 1112; ++day) {  // Monday 2027-01-11 to Sunday
    SCOPED_TRACE(dateText(day));
    const Proof p = proveDay(day);
    ProofRun run(p.wall, p.templateText, false);
    long work = kDayFrames;
    run.idle(ProofRun::kSettleFrames, work);
    ProofRun::Result r = ProofRun::Result::Done;
    for (const Move& m : p.routes[0]) {
      r = run.play(m, work, hurried);
      if (r == ProofRun::Result::Fell || r == ProofRun::Result::Cleared) break;
    }
    if (r == ProofRun::Result::Fell) {
      EXPECT_GE(run.cueFramesBeforeFall(), 16);
    }
    std::printf("%s: %zu moves, goal %d mm, hurried: %s, %d red frames, %d cue frames\n",
                dateText(day).c_str(), p.routes[0].size(), p.wall.holds[p.wall.goal()].y,
                r == ProofRun::Result::Cleared ? "cleared"
                : r == ProofRun::Result::Fell  ? "fell"
                                               : "stuck",
                run.redFrames(), run.cueFrames());
    const int32_t goal = p.wall.holds[p.wall.goal()].y;
    EXPECT_GT(goal, lastGoal);
    EXPECT_GE(p.routes[0].size(), lastMoves);
    if (day == 1106) mondayMoves = p.routes[0].size();
    lastGoal = goal;
    lastMoves = p.routes[0].size();
  }
  EXPECT_GE(lastMoves, 2 * mondayMoves);
}

// A drag toward a hold far out of reach stops the proof at its first red frame, before any
// breaking cue; played on, the same drag shows the cue for the full 0.3 s before the fall.
TEST_F(HurriedWeek, TheProofStopsAtTheFirstRedAndAFallComesOnlyAfterTheCue) {
  Wall w;
  for (int sub = 0; !w.valid; ++sub) w = generateWall(1100, sub);
  w.holds.push_back({"far", 2600, -900, Shape::Ledge, 0, 0, HoldKind::Side});
  const Move tooFar{kRightFoot, static_cast<int>(w.holds.size()) - 1};
  auto text = std::make_shared<const std::string>(templateJson(w));
  {
    ProofRun run(w, text);
    long work = kDayFrames;
    ASSERT_EQ(run.idle(ProofRun::kSettleFrames, work), ProofRun::Result::Done);
    EXPECT_EQ(run.play(tooFar, work, {240, 60, 60}), ProofRun::Result::Red);
    EXPECT_EQ(run.cueFrames(), 0);
  }
  ProofRun run(w, text, false);
  long work = kDayFrames;
  run.idle(ProofRun::kSettleFrames, work);
  run.play(tooFar, work, {240, 600, 60});
  EXPECT_GT(run.redFrames(), 0);
  ASSERT_TRUE(run.controller().isDead);
  EXPECT_GE(run.cueFramesBeforeFall(), 16);
}

}  // namespace
}  // namespace handhold::daily
