// The break rule after each step, met from both sides: a grip breaks after 15 steps (0.3 s)
// over its limit without a gap, counted per grip; a climber holding nothing for 50 steps (1 s)
// has fallen. And the gauge's window: its mean, band lines and red memory.
#include "grip_play/break_rule.h"

#include <gtest/gtest.h>

#include <vector>

#include "grip_play/load_gauge.h"
#include "grip_play/support/grip_fixture.h"

namespace handhold::test {
namespace {

using P = Grip::Position;

// Two grips; `a` is over its limit in the steps its pattern marks, `b` in its own.
struct OverCase {
  const char* name;
  std::vector<int> aOver, bOver;  // 1: over its limit in that step
  int aBreaksAt, bBreaksAt;       // the step (from 1) it first breaks in, or -1
};

class BreakRuleCounts : public ::testing::TestWithParam<OverCase> {};

std::vector<int> run(int steps, int over) {
  std::vector<int> v(static_cast<size_t>(steps), 0);
  for (int i = 0; i < over; ++i) v[static_cast<size_t>(i)] = 1;
  return v;
}

TEST_P(BreakRuleCounts, EachGripBreaksAfterItsOwnUnbrokenFifteenSteps) {
  const OverCase& c = GetParam();
  BreakRule rule(0.02f);
  Grip a, b;
  const std::vector<Grip*> grips{&a, &b};
  int aAt = -1, bAt = -1;
  const size_t n = std::max(c.aOver.size(), c.bOver.size());
  for (size_t i = 0; i < n; ++i) {
    std::vector<const Grip*> over;
    if (i < c.aOver.size() && c.aOver[i]) over.push_back(&a);
    if (i < c.bOver.size() && c.bOver[i]) over.push_back(&b);
    const BreakRule::Verdict v = rule.step(grips, over, true);
    EXPECT_EQ(v.over.size(), over.size()) << "the cue shows while any grip is over";
    for (Grip* g : v.breaking) {
      if (g == &a && aAt < 0) aAt = static_cast<int>(i) + 1;
      if (g == &b && bAt < 0) bAt = static_cast<int>(i) + 1;
    }
  }
  EXPECT_EQ(aAt, c.aBreaksAt);
  EXPECT_EQ(bAt, c.bBreaksAt);
}

std::vector<int> gapAt(int before, int gap, int after) {
  std::vector<int> v(static_cast<size_t>(before), 1);
  v.insert(v.end(), static_cast<size_t>(gap), 0);
  v.insert(v.end(), static_cast<size_t>(after), 1);
  return v;
}

INSTANTIATE_TEST_SUITE_P(
    Steps, BreakRuleCounts,
    ::testing::Values(OverCase{"fourteen_steps_hold", run(30, 14), {}, -1, -1},
                      OverCase{"fifteen_steps_break", run(30, 15), {}, 15, -1},
                      OverCase{"a_one_step_gap_starts_over", gapAt(14, 1, 14), {}, -1, -1},
                      OverCase{"over_again_for_fifteen", gapAt(14, 1, 15), {}, 30, -1},
                      // Counted per grip: two grips taking turns never break.
                      OverCase{"turns_never_add_up", gapAt(10, 10, 10), gapAt(0, 10, 10), -1, -1},
                      OverCase{"each_its_own", run(20, 15), gapAt(0, 5, 15), 15, 20}),
    [](const auto& info) { return std::string(info.param.name); });

// Holding nothing (no limb fixed, none dragged) for 49 steps is still play; the 50th (1 s) is
// a dead end. A step holding something starts the count over.
TEST(BreakRuleDeadEnd, FiftyStepsHoldingNothingIsAFall) {
  struct Case {
    int emptySteps;
    bool deadEnd;
  } cases[] = {{49, false}, {50, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.emptySteps);
    BreakRule rule(0.02f);
    Grip a;
    const std::vector<Grip*> grips{&a};
    rule.step(grips, {}, true);
    bool deadEnd = false;
    for (int i = 0; i < c.emptySteps; ++i) deadEnd = rule.step(grips, {}, false).deadEnd;
    EXPECT_EQ(deadEnd, c.deadEnd);
    EXPECT_FALSE(rule.step(grips, {}, true).deadEnd) << "holding again";
  }
}

// The step counts follow the physics rate: at 100 steps a second, 30 and 100.
TEST(BreakRuleDeadEnd, StepCountsFollowThePhysicsStep) {
  struct Case {
    float step;
    int breakAfter, deadEnd;
  } cases[] = {{0.02f, 15, 50}, {0.01f, 30, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    BreakRule rule(c.step);
    EXPECT_EQ(rule.breakAfterSteps(), c.breakAfter);
    EXPECT_EQ(rule.deadEndSteps(), c.deadEnd);
  }
}

TEST(LoadGaugeWindow, MeanOfTwentyStrictBandLinesAndASecondOfRed) {
  LoadGauge g(0.02f);
  EXPECT_FLOAT_EQ(g.add(0.4f), 0.02f) << "one sample among 19 zeros";
  for (int i = 0; i < 19; ++i) g.add(0.4f);
  EXPECT_FLOAT_EQ(g.mean(), 0.4f);
  g.add(0.0f);
  EXPECT_FLOAT_EQ(g.mean(), 0.38f) << "the oldest of 20 dropped out";
  EXPECT_FLOAT_EQ(g.peakOfLatest(10), 0.4f);
  EXPECT_FLOAT_EQ(g.peakOfLatest(1), 0.0f);
  struct Band {
    float gauge;
    int band;
  } bands[] = {{0.2f, 0}, {0.2001f, 1}, {0.35f, 1}, {0.3501f, 2}};
  for (const Band& b : bands) EXPECT_EQ(LoadGauge::bandOf(b.gauge), b.band) << b.gauge;

  LoadGauge red(0.02f);
  for (int i = 0; i < 30; ++i) red.add(0.5f);
  EXPECT_EQ(red.band(), 2);
  // Red from the 15th sample on (mean 0.375): 16 red steps.
  EXPECT_NEAR(red.redSeconds(), 0.32f, 1e-6f);
  for (int i = 0; i < 49; ++i) red.add(0.5f);
  EXPECT_NEAR(red.redSeconds(), 1.0f, 1e-6f) << "a second remembered at most";
  red.calm();
  EXPECT_EQ(red.band(), 0);
  EXPECT_EQ(red.redSeconds(), 0.0f);
}

// Through the controller: the last limb let go over bare wall leaves the climber on no hold,
// and a second later it has fallen (no break, so no cue and no break sound).
class DeadEnd : public GripFixture {};
TEST_F(DeadEnd, OneSecondOnNoHoldIsAFallWithTheFailurePanel) {
  hold("H1", {-1, 0, 0}, true);
  Grip& g = grip(P::LeftHand, {-1, 0, 0});
  centre = g.rb.get();
  GameController1& gc = controller();
  steps(5, {0, 0}, false);
  press(g.transform().position());
  ASSERT_EQ(gc.heldGrip(), &g);
  const hh::Vec3 bare{1.5f, 0, 0};
  dragTo(bare, 5);
  release(bare);
  ASSERT_EQ(gc.heldGrip(), nullptr);
  ASSERT_FALSE(g.joint);
  steps(49, screenOf(bare), false);  // the release's step still held it
  EXPECT_FALSE(gc.isDead);
  step(screenOf(bare), false);
  EXPECT_TRUE(gc.isDead);
  EXPECT_FALSE(gc.breaking());
  EXPECT_TRUE(gc.uiFail->activeSelf());
  hh::ReportFields f;
  gc.addTraceFields(f);
  EXPECT_NE(f.json().find("\"outcome\":\"fallen\""), std::string::npos);
}

}  // namespace
}  // namespace handhold::test
