// The grip mode's thresholds, each met from both sides: the gauge's band lines, the drag's
// speeds and the loads where it eases and stops, the break limit on a hanging climber, and
// the camera's glide. The expected values are numbers: a test that computed
// them from the constants under test would move with them.
//
// A limb of the code-built climber hangs by its own fixed joint from a kinematic hold, so its
// joint carries exactly its weight: a load sample (the force over the 2000 N limit) of
// m * 9.81 / 2000. The masses below are picked for the loads named beside them.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "grip_play/support/grip_fixture.h"
#include "grip_play/support/play_harness.h"

namespace handhold::test {
namespace {

using P = Grip::Position;
using GC = GameController1;

// The four limbs on four holds, the right hand as heavy as the case needs.
class LoadedClimber : public GripFixture {
 protected:
  void build(float rightHandKg) {
    hold("H1", {-1, 0, 0}, true);
    hold("H2", {1, 0, 0}, true);
    hold("F1", {-1, -2, 0}, true);
    hold("F2", {1, -2, 0}, true);
    left = &grip(P::LeftHand, {-1, 0, 0});
    right = &grip(P::RightHand, {1, 0, 0}, rightHandKg);
    grip(P::LeftFoot, {-1, -2, 0});
    grip(P::RightFoot, {1, -2, 0});
    centre = left->rb.get();
    gc = &controller();
    step({0, 0}, false);  // the joints come on at the start
  }
  hh::Vec3 at(const Grip* g) const { return g->rb->position(); }

  Grip *left = nullptr, *right = nullptr;
  GameController1* gc = nullptr;
};

// The gauge is the mean of the last 20 samples. With no limb on a hold each new sample is 0,
// so a window of 20 values x shows 0.95 x after the next step.
class Gauge : public GripFixture {
 protected:
  void SetUp() override {
    gc = &controller();
    step({0, 0}, false);
  }
  void show(float fed) {
    loadGauge(*gc, fed);
    step({0, 0}, false);
  }
  GameController1* gc = nullptr;
};

TEST_F(Gauge, BandLinesAtAFifthAndAThirdAndABitOfTheLimit) {
  struct Case {
    float fed;  // the gauge shows 0.95 of it
    int band;   // 0 green, 1 amber, 2 red
    float beatSpeed;
  } cases[] = {
      {0.0f, 0, 1},    {0.2104f, 0, 1},  // a gauge of 0.19988: just under a fifth
      {0.2107f, 1, 2}, {0.3683f, 1, 2},  // 0.20017, just over it; 0.34989, just under 0.35
      {0.3686f, 2, 3}, {0.9f, 2, 3},     // 0.35017, just over 0.35
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "fed " << c.fed);
    show(c.fed);
    EXPECT_EQ(gc->band(), c.band);
    EXPECT_FLOAT_EQ(gc->heartAnimator->speed, c.beatSpeed);
  }
}

// One climber per case, its right hand loaded with `kg`; `flips` is the outcome the test
// names.
struct LoadCase {
  const char* name;
  float kg;
  bool flips;
};
class UnderLoad : public LoadedClimber, public ::testing::WithParamInterface<LoadCase> {
 protected:
  void SetUp() override { build(GetParam().kg); }
};
std::string caseName(const ::testing::TestParamInfo<LoadCase>& info) {
  return info.param.name;
}
void PrintTo(const LoadCase& c, std::ostream* os) {
  *os << c.name << " (" << c.kg << " kg)";
}

// Just under the stop the pressed limb follows the finger, slowly; just over it stays put,
// until the heart has been red long enough, and then creeps at 0.25 a second.
class DragStop : public UnderLoad {};
TEST_P(DragStop, ALimbDraggedUnderLoadMovesOnlyUnderTheStopUntilTheRedHasShown) {
  const bool movesAtOnce = GetParam().flips;
  press(at(left));
  ASSERT_EQ(gc->heldGrip(), left);
  const hh::Vec3 start = at(left);
  const hh::Vec2 finger = screenOf(start + hh::Vec3{0, 1.5f, 0});
  steps(10, finger, true);  // 0.2 s: red, but not for long enough to warn
  const float early = at(left).y - start.y;
  if (movesAtOnce)
    EXPECT_NEAR(early, 0.005f, 0.0005f) << "10 steps at 2.5 * 0.0025 / 0.25";
  else
    EXPECT_EQ(early, 0.0f);
  // Warned after 18 red steps (0.36 s): by the 45th the creep runs.
  steps(35, finger, true);
  ASSERT_EQ(gc->band(), 2);
  const float before = at(left).y;
  step(finger, true);
  EXPECT_NEAR(at(left).y - before, 0.005f, 2e-5f) << "0.25 a second";
}
INSTANTIATE_TEST_SUITE_P(Loads, DragStop,
                         ::testing::Values(LoadCase{"load_0_5475_moves", 111.62f, true},
                                           LoadCase{"load_0_5525_waits", 112.64f, false}),
                         caseName);

// Just under a load of 0.3 a dragged limb runs at the full 2.5 a second; just over it, a
// little slower.
class EaseSpeed : public UnderLoad {};
TEST_P(EaseSpeed, ALimbDraggedFarRunsAtFullSpeedOnlyUnderTheEase) {
  const bool fullSpeed = GetParam().flips;
  press(at(left));
  ASSERT_EQ(gc->heldGrip(), left);
  const hh::Vec2 finger = screenOf(at(left) + hh::Vec3{0, 2.5f, 0});
  steps(20, finger, true);  // up to speed
  const float before = at(left).y;
  step(finger, true);
  EXPECT_NEAR(at(left).y - before, fullSpeed ? 0.05f : 0.0497f, 5e-5f) << "one 0.02 s step";
}
INSTANTIATE_TEST_SUITE_P(Loads, EaseSpeed,
                         ::testing::Values(LoadCase{"load_0_2985_full_speed", 60.86f, true},
                                           LoadCase{"load_0_3015_slower", 61.47f, false}),
                         caseName);

// A load held for two seconds just under the 2000 N limit keeps the climber on the wall; just
// over it the grip breaks and the climber falls, with the retry panel shown.
class BreakLimit : public UnderLoad {};
TEST_P(BreakLimit, ALoadHeldUnderTheLimitHoldsAndOverItFalls) {
  const bool falls = GetParam().flips;
  steps(100, {0, 0}, false);
  EXPECT_EQ(gc->isDead, falls);
  EXPECT_EQ(right->joint.get() != nullptr, !falls);
  EXPECT_EQ(gc->uiFail->activeSelf(), falls);
}
INSTANTIATE_TEST_SUITE_P(Loads, BreakLimit,
                         ::testing::Values(LoadCase{"force_1990_holds", 202.85f, false},
                                           LoadCase{"force_2010_falls", 204.9f, true}),
                         caseName);

// The same limit on the real climber of level 1, hanging from its four starting holds (its
// heaviest grip carries about 337 N): its centre made heavier over two seconds, then held
// for two more. Its joints' readings sway by a percent or two as the ragdoll settles, so the
// cases stand a little further from the line than the code-built climber's.
TEST(BreakLimitOnTheClimb, TheRealClimberHoldsUnderTheLimitAndFallsOverIt) {
  struct Case {
    float extraKg;
    float leastPeakNewtons, mostPeakNewtons;  // the heaviest grip's reading while it holds
    bool falls;
  } cases[] = {
      {300, 1850, 1950, false},  // about 1890 N
      {332, 0, 0, true},         // about 2050 N
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "+" << c.extraKg << " kg");
    PlayHarness h(1, "break-limit");
    GameController1& gc = h.controller();
    h.idle(120);
    hh::RigidBody& body = *gc.playerCenterRB;
    const float kg = body.mass();
    float peak = 0;
    for (int i = 0; i < 240 && !gc.isDead; ++i) {
      if (i < 120) body.setMass(kg + c.extraKg * static_cast<float>(i + 1) / 120);
      h.idle(1);
      for (Grip* g : gc.gripList)
        if (g->joint && i >= 120) peak = std::max(peak, g->joint->currentForce().length());
    }
    EXPECT_EQ(gc.isDead, c.falls);
    if (!c.falls) {
      EXPECT_GT(peak, c.leastPeakNewtons);
      EXPECT_LT(peak, c.mostPeakNewtons);
    }
  }
}

// After a limb is let go the camera glides to the climber's height in 0.5 s, quartic out.
TEST_F(LoadedClimber, TheCameraGlidesToTheClimberInHalfASecond) {
  build(1);
  hh::SceneObject& body = world.createObject("Body");
  body.transform().setPosition({0, 2, 0});
  gc->playerCenterRB = &body.addComponent<hh::RigidBody>();
  gc->playerCenterRB->setKinematic(true);
  press(at(left));
  release(at(left));  // not moved: it arrives at once and lets go in this step
  ASSERT_EQ(gc->heldGrip(), nullptr);
  std::vector<float> ys;
  for (int i = 0; i < 30; ++i) {
    step({0, 0}, false);
    ys.push_back(camera->transform().position().y);
  }
  // ys[i] is 0.02 * (i + 1) s into the glide, from 0 to 2.
  struct Case {
    int frame;
    float y;
  } cases[] = {
      {4, 1.1808f},       // 0.1 s: 2 * (1 - 0.8^4)
      {11, 1.85378f},     // 0.24 s: 2 * (1 - 0.52^4)
      {23, 1.99999488f},  // 0.48 s: still on its way
      {24, 2.0f},         // 0.5 s: there
      {29, 2.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "frame " << c.frame);
    EXPECT_NEAR(ys[c.frame], c.y, c.y < 2 ? 2e-4f : 0.0f);
  }
  EXPECT_LT(ys[23], 2.0f);
}

}  // namespace
}  // namespace handhold::test
