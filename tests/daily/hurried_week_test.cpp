// Weeks of walls climbed by the grip tests' seeded table of hurried play (each limb in turn
// swiped to the nearest free hold above it, quick swipes let go at once, short pauses): the runs
// are recorded in-process, then played again on the day's wall frame by frame. Every fall a
// break causes comes after the breaking cue has shown for the break rule's 15 steps of 0.02 s in
// a row: the first and the fifteenth lie 0.28 s apart, so the cue shows at the end of at least 16
// frames of 1/60 s before the fall. Falls from a dead end, where nothing broke, are counted
// apart. The proven walls' goals rise from Monday to Sunday and Sunday's route is at least twice
// Monday's. Fewer hurried runs clear as the week goes on: the moves grow longer, and a hurried
// swipe more often leaves a limb short of its hold. With one wall a day and 30 runs the fall is
// not strict: a day may clear up to two runs more than the day before, and Sunday clears at
// least eight fewer than Monday. The proof's own stop at the first red frame is checked on a
// reach too far.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "daily/calendar.h"
#include "daily/proof_run.h"
#include "daily/route_finder.h"
#include "engine/platform/log.h"
#include "grip_play/game_controller1.h"
#include "grip_play/support/hurried_table.h"
#include "support/game_world.h"

namespace handhold::daily {
namespace {

using handhold::test::Hurry;

constexpr int kRunsPerDay = 30;
constexpr uint32_t kWeekSeed = 35;
constexpr int kCueFramesBeforeABreak = 16;

struct Run {
  bool cleared = false, fell = false, broke = false;
  int cueFrames = 0;  // in a row just before a fall
};

// The recorded touches played on the wall at 60 frames a second, watched frame by frame.
Run replayOn(const hh::Template& wall, const hh::Replay& replay) {
  handhold::test::PlayHarness h(wall, "hurried-week");
  hh::ReplayPlayer player(replay);
  hh::FrameHooks hooks;
  hooks.input = [&](hh::World& w) {
    player.advance(w.time().unscaledTime - w.time().unscaledDeltaTime, w.time().unscaledDeltaTime,
                   w.pointer());
  };
  Run run;
  int cueRun = 0;
  while (h.world().time().unscaledTime < replay.duration() + 2.0) {
    h.world().frame(1.0f / 60, hooks);
    const GameController1& c = h.controller();
    if (c.isCleared) {
      run.cleared = true;
      break;
    }
    if (c.isDead) {
      run.fell = true;
      run.broke = c.breaking() || cueRun > 0;
      run.cueFrames = cueRun;
      break;
    }
    cueRun = c.breaking() ? cueRun + 1 : 0;
  }
  return run;
}

struct DayRuns {
  int cleared = 0, breaks = 0, deadEnds = 0, leastCue = -1;
};

DayRuns playTable(const Proof& p) {
  const auto wall = hh::assets::parseTemplate(*p.templateText, templateName(p.wall.day));
  DayRuns out;
  const std::vector<Hurry> table = handhold::test::hurriedTable(kWeekSeed, kRunsPerDay);
  for (size_t i = 0; i < table.size(); ++i) {
    const Run r = replayOn(*wall, handhold::test::HurriedPlayer(*wall, table[i]).play());
    out.cleared += r.cleared;
    if (!r.fell) continue;
    if (!r.broke) {
      ++out.deadEnds;
      continue;
    }
    ++out.breaks;
    if (out.leastCue < 0 || r.cueFrames < out.leastCue) out.leastCue = r.cueFrames;
    EXPECT_GE(r.cueFrames, kCueFramesBeforeABreak) << dateText(p.wall.day) << ", run " << i;
  }
  return out;
}

class HurriedWeek : public ::testing::Test {
 protected:
  void SetUp() override { handhold::test::useGameScenes(registry_); }
  hh::World registry_;
};

// The Monday a week starts on: 2027-01-11, the two weeks after it, and one in August.
class HurriedWeekOf : public HurriedWeek, public ::testing::WithParamInterface<int32_t> {};

constexpr int kMostClearsOverTheDayBefore = 2;
constexpr int kLeastClearsSundayUnderMonday = 8;

TEST_P(HurriedWeekOf, FallsOnlyAfterTheFullWarningAndFewerClearFromMondayToSunday) {
  hh::log::setEcho(false);
  const int32_t monday = GetParam();
#if defined(__SANITIZE_ADDRESS__)
  // 210 hurried runs a week take some 90 s under the sanitizers: one week there is enough.
  if (monday != 1106) GTEST_SKIP() << "one week under the sanitizers";
#endif
  ASSERT_EQ(weekday(monday), 0);
  int32_t lastGoal = -100000;
  size_t mondayMoves = 0, sundayMoves = 0;
  int clears[7] = {};
  for (int w = 0; w < 7; ++w) {
    const int32_t day = monday + w;
    SCOPED_TRACE(dateText(day));
    const Proof p = proveDay(day);
    const DayRuns r = playTable(p);
    const int32_t goal = p.wall.holds[p.wall.goal()].y;
    std::printf(
        "%s: %zu moves, goal %d mm; hurried: %d of %d cleared, %d breaks (cue least %d "
        "frames), %d dead ends; proof %ld frames, %d of %d sub-seeds rejected\n",
        dateText(day).c_str(), p.routes[0].size(), goal, r.cleared, kRunsPerDay, r.breaks,
        r.leastCue, r.deadEnds, p.framesUsed, p.rejected, p.subSeedsTried);
    RecordProperty("cleared_" + dateText(day), r.cleared);
    EXPECT_FALSE(p.fallback);
    EXPECT_GT(goal, lastGoal);
    lastGoal = goal;
    clears[w] = r.cleared;
    if (w > 0) {
      EXPECT_LE(clears[w], clears[w - 1] + kMostClearsOverTheDayBefore);
    }
    if (w == 0) mondayMoves = p.routes[0].size();
    if (w == 6) sundayMoves = p.routes[0].size();
  }
  hh::log::setEcho(true);
  EXPECT_LE(clears[6], clears[0] - kLeastClearsSundayUnderMonday);
  EXPECT_GE(sundayMoves, 2 * mondayMoves);
}

INSTANTIATE_TEST_SUITE_P(Weeks, HurriedWeekOf, ::testing::Values(1106, 1113, 1120, 1330));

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
