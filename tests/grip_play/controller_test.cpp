#include <gtest/gtest.h>

#include <algorithm>

#include "grip_play/constants.h"
#include "grip_play/support/grip_fixture.h"

namespace handhold::test {
namespace {

using P = Grip::Position;

class ControllerTest : public GripFixture {};

// Each grip point fixes to its nearest starting hold; a tie goes to the hold created first.
TEST_F(ControllerTest, SetUpFixesEachGripToItsNearestStartingHoldTiesToTheFirst) {
  struct Case {
    const char* what;
    hh::Vec3 grip;
    int expected;  // index into the holds below
  } cases[] = {
      {"nearest is the second", {1.9f, 0, 0}, 1},
      {"exact tie between 0 and 1 goes to 0", {1, 0, 0}, 0},
      {"tie between 2 and 3 goes to 2", {0, 3, 0}, 2},
      {"non-starting hold is ignored", {5, 5, 0}, 3},
  };
  // The order of creation settles ties: the grip at (1, 0, 0) is 1 away from both A and B, and A
  // was made first.
  Block* holds[] = {&hold("A", {0, 0, 0}, true), &hold("B", {2, 0, 0}, true),
                    &hold("C", {-1, 3, 0}, true), &hold("D", {1, 3, 0}, true)};
  // It sits exactly where the fourth grip is, at distance 0, yet that grip goes to D, about 4.47
  // away, the nearest hold marked as starting.
  Block& notStart = hold("E", {5, 5, 0}, false);
  std::vector<Grip*> grips;
  for (auto& c : cases) grips.push_back(&grip(P::LeftHand, c.grip));
  GameController1& gc = controller();
  steps(1, {0, 0}, false);

  ASSERT_EQ(gc.gripList.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_EQ(gc.gripList[i], grips[i]);
    ASSERT_TRUE(grips[i]->joint);
    Block* want = holds[cases[i].expected];
    EXPECT_EQ(grips[i]->joint->connectedBody(), want->rb.get());
    EXPECT_EQ(grips[i]->joint->breakForce(), 2000.0f);
    EXPECT_EQ(grips[i]->joint->breakTorque(), 2000.0f);
    EXPECT_TRUE(want->gripSet.count(grips[i]));
    EXPECT_EQ(want->meshRenderer->material(), gripMat);
    EXPECT_FALSE(grips[i]->block) << "only trigger events fill block";
    EXPECT_EQ(grips[i]->onJointBreak().subscriberCount(), 1u);
  }
  EXPECT_EQ(notStart.meshRenderer->material(), defaultMat);
  EXPECT_TRUE(notStart.gripSet.empty());
}

// The gauge's colours and beat by the mean of the window: both lines are strict. With no grips
// each new sample is 0, so a window fed 20 samples of x shows 0.95 x at the next step.
TEST_F(ControllerTest, GaugeBandsAtTheThresholds) {
  hold("Start", {0, 0, 0}, true);
  GameController1& gc = controller();
  steps(1, {0, 0}, false);
  struct Case {
    float fed;
    hh::Color color;
    float speed;
  } cases[] = {
      {0.0f, Constants::heartColor1, 1},    {0.2104f, Constants::heartColor1, 1},
      {0.2107f, Constants::heartColor2, 2}, {0.3683f, Constants::heartColor2, 2},
      {0.3686f, Constants::heartColor3, 3}, {1.5f, Constants::heartColor3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fed);
    loadGauge(gc, c.fed);
    steps(1, {0, 0}, false);
    EXPECT_EQ(gc.heartImage->color(), c.color);
    EXPECT_EQ(gc.heartOutlineImage->color(), c.color);
    EXPECT_EQ(gc.heartAnimator->speed, c.speed);
  }
}

// The gauge is the mean of the last twenty samples of the real joint: a heavy hand's sample
// alone among zeros weighs a twentieth, and a full window of it shows it whole.
TEST_F(ControllerTest, GaugeShowsTheMeanOfTheLastTwentySamples) {
  hold("Start", {0, 0, 0}, true);
  grip(P::LeftHand, {0, 0, 0}, 40);
  GameController1& gc = controller();
  EXPECT_EQ(gc.forceValueLogs.samples(), std::vector<float>(20, 0.0f));
  steps(60, {0, 0}, false);  // settle: the joint now carries the body's weight
  const float sample = gc.forceValueLogs.latest();
  EXPECT_NEAR(sample, 40 * 9.81f / 2000, 0.01f);
  EXPECT_NEAR(gc.forceValueLogs.mean(), sample, 0.002f) << "a full window of it";
  gc.forceValueLogs.calm();
  EXPECT_NEAR(gc.getCurrentForce(), sample / 20, 0.0002f) << "one sample among 19 zeros";
  EXPECT_NEAR(gc.getCurrentForce(), sample / 10, 0.0004f) << "two";
  EXPECT_EQ(gc.forceValueLogs.samples().size(), 20u);
}

// A grip over its limit breaks once it has been over for 0.3 s (15 steps) without a gap: 14
// steps and a step under the limit, and the count starts over. The cue shows exactly while it
// is over, on the frame of the break too; the heart goes from the next frame.
struct BreakCase {
  const char* name;
  int overSteps;  // steps over the limit before the gap (all of them without one)
  int gapSteps;   // steps under it, then over again for good (0: no gap)
  int brokeAt;    // the step of the break, or -1 for none in 60
};

class BreakTiming : public GripFixture, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(BreakTiming, AGripBreaksAfterAnUnbrokenThreeTenthsOfASecondOverItsLimit) {
  const BreakCase& c = GetParam();
  hold("Start", {0, 0, 0}, true);
  Grip& g = grip(P::LeftHand, {0, 0, 0}, 40);
  GameController1& gc = controller();
  steps(30, {0, 0}, false);
  ASSERT_TRUE(g.joint);
  int brokeAt = -1;
  bool heartOnTheBreak = false, heartAfter = true;
  for (int i = 1; i <= 60 && brokeAt < 0; ++i) {
    const bool gap = c.gapSteps > 0 && i > c.overSteps && i <= c.overSteps + c.gapSteps;
    const bool over = c.gapSteps > 0 ? !gap : i <= c.overSteps;
    if (g.joint) g.joint->setBreakForce(over ? 1.0f : 2000.0f);  // the weight is 392 N
    step({0, 0}, false);
    EXPECT_EQ(gc.breaking(), over) << "step " << i;
    if (gc.isDead) {
      brokeAt = i;
      heartOnTheBreak = gc.heart->activeSelf();
      step({0, 0}, false);
      heartAfter = gc.heart->activeSelf();
      EXPECT_FALSE(gc.breaking()) << "the cue goes with the heart";
    }
  }
  EXPECT_EQ(brokeAt, c.brokeAt);
  EXPECT_EQ(gc.uiFail->activeSelf(), c.brokeAt > 0);
  if (c.brokeAt > 0) {
    EXPECT_TRUE(heartOnTheBreak);
    EXPECT_FALSE(heartAfter);
  }
}

INSTANTIATE_TEST_SUITE_P(Steps, BreakTiming,
                         ::testing::Values(BreakCase{"over_14_holds", 14, 0, -1},
                                           BreakCase{"over_15_breaks", 15, 0, 15},
                                           BreakCase{"gap_after_14_starts_over", 14, 1, 30},
                                           BreakCase{"gap_after_10_starts_over", 10, 3, 28}),
                         [](const auto& info) { return std::string(info.param.name); });

class PressTest : public GripFixture {
 protected:
  // Hangs two hands on their own starting holds and leaves a goal and a plain hold, H3, above them
  // as places to drag to. The left hand's body is also `centre`, the body the camera follows, and
  // it is set before the controller is made.
  void SetUp() override {
    h1 = &hold("H1", {-1, 0, 0}, true);
    h2 = &hold("H2", {1, 0, 0}, true);
    goal = &hold("Goal", {0, 3, 0}, false, true);
    h3 = &hold("H3", {-2, 3, 0});
    left = &grip(P::LeftHand, {-1, 0, 0});
    right = &grip(P::RightHand, {1, 0, 0});
    centre = left->rb.get();
    gc = &controller();
    steps(5, {0, 0}, false);
  }
  Block *h1, *h2, *h3, *goal;
  Grip *left, *right;
  GameController1* gc;
};

TEST_F(PressTest, PressPicksTheGripAndDragKeepsItsDepth) {
  press(left->transform().position());
  EXPECT_EQ(gc->heldGrip(), left);
  // Once held, the grip is led by the pointer and not by its hold: the joint goes and the body
  // turns kinematic, while the other hand stays dynamic.
  EXPECT_FALSE(left->joint);
  EXPECT_TRUE(left->rb->isKinematic());
  EXPECT_TRUE(left->isCatch);
  EXPECT_EQ(right->rb->isKinematic(), false);

  float z = left->rb->position().z;
  dragTo({-2, 1.5f, 0}, 3);
  EXPECT_NEAR(left->rb->position().x, -2, 0.1f);
  EXPECT_NEAR(left->rb->position().y, 1.5f, 0.1f);
  // Compared exactly, with no tolerance, as a drag must leave the depth untouched.
  EXPECT_EQ(left->rb->position().z, z);
}

TEST_F(PressTest, PressOverNothingPicksNothingButTurnsTheCursor) {
  gc->finger->setPosition(hh::Vec3{-200, -200, 0});
  steps(3, {40, 60}, false);
  EXPECT_EQ(gc->finger->position().x, -200) << "no ring where the untouched pointer rests";
  press({0, -3, 0});
  EXPECT_EQ(gc->finger->position().x, screenOf({0, -3, 0}).x);
  EXPECT_EQ(gc->heldGrip(), nullptr);
  EXPECT_TRUE(left->joint);
  EXPECT_NEAR(gc->finger->eulerAngles().y, 1.0f, 1e-3f);
  EXPECT_NEAR(gc->fingerImg->color().a, 0.7058824f, 1e-6f) << "180 of 255";
  release({0, -3, 0});
  EXPECT_NEAR(gc->fingerImg->color().a, 0.39215687f, 1e-6f) << "100 of 255";
}

TEST_F(PressTest, ReleaseOverNothingHangsFreeAndStillMovesTheCamera) {
  press(left->transform().position());
  dragTo({-2.5f, -2.5f, 0}, 10);
  float cameraY = camera->transform().position().y;
  release({-2.5f, -2.5f, 0});
  EXPECT_EQ(gc->heldGrip(), nullptr);
  EXPECT_FALSE(left->joint);
  EXPECT_FALSE(left->rb->isKinematic());
  EXPECT_FALSE(left->isCatch);
  // 30 steps are 0.6 s. The drag led the body off to the left as well, but the camera follows it
  // in y alone, so x stays 0 and z stays -10.
  steps(30, screenOf({-2.5f, -2.5f, 0}), false);
  EXPECT_LT(camera->transform().position().y, cameraY - 0.5f)
      << "the camera glides to the centre body";
  EXPECT_EQ(camera->transform().position().x, 0.0f);
  EXPECT_EQ(camera->transform().position().z, -10.0f);
}

TEST_F(PressTest, ReleaseOverAHoldFixesToIt) {
  press(left->transform().position());
  dragTo(h3->transform().position(), 6);
  // Touching H3 during the drag has filled `block`, and the release joins the grip to that hold;
  // with no hold there, as in the test above, it would stay free.
  EXPECT_EQ(left->block.get(), h3);
  release(h3->transform().position());
  ASSERT_TRUE(left->joint);
  EXPECT_EQ(left->joint->connectedBody(), h3->rb.get());
  EXPECT_FALSE(left->rb->isKinematic());
  EXPECT_FALSE(gc->isCleared);
}

TEST_F(PressTest, ReleaseOverTheGoalWinsAndStopsTheLoop) {
  press(right->transform().position());
  dragTo(goal->transform().position(), 6);
  release(goal->transform().position());
  EXPECT_TRUE(gc->isCleared);
  EXPECT_TRUE(gc->uiSuccess->activeSelf());
  EXPECT_TRUE(gc->clearEffect->activeSelf());
  EXPECT_FALSE(gc->uiFail->activeSelf());
  ASSERT_TRUE(right->joint);
  EXPECT_EQ(right->joint->connectedBody(), goal->rb.get());
  EXPECT_TRUE(right->rb->isKinematic()) << "left held, as the loop ended at once";
  EXPECT_TRUE(right->isCatch);
  // The win stores both level numbers, and they are not the same: PlayLevel ends up one ahead of
  // CurrentLevel.
  EXPECT_EQ(DataSerializer::GetData<int32_t>("CurrentLevel", 1), 2);
  EXPECT_EQ(DataSerializer::GetData<int32_t>("PlayLevel", 1), 3);
  // The loop has ended: a new press picks nothing.
  steps(2, {0, 0}, false);
  press(left->transform().position());
  EXPECT_TRUE(left->joint);
}

TEST_F(PressTest, BreakDuringADragDropsEverythingAndShowsTheFailurePanel) {
  press(left->transform().position());
  dragTo(h3->transform().position(), 4);
  ASSERT_EQ(left->block.get(), h3);
  right->joint->setBreakForce(1);  // its own weight is enough now
  steps(14, screenOf(h3->transform().position()), true);
  EXPECT_FALSE(gc->isDead) << "not before the cue has shown for 0.3 s";
  EXPECT_TRUE(gc->breaking());
  steps(1, screenOf(h3->transform().position()), true);
  hh::log::clear();
  EXPECT_TRUE(gc->isDead);
  EXPECT_TRUE(gc->uiFail->activeSelf());
  EXPECT_TRUE(gc->heart->activeSelf()) << "for the frame of the break";
  steps(1, screenOf(h3->transform().position()), true);
  EXPECT_FALSE(gc->heart->activeSelf());
  for (Grip* g : {left, right}) {
    EXPECT_FALSE(g->joint);
    EXPECT_FALSE(g->rb->isKinematic());
    EXPECT_FALSE(g->isCatch);
  }
  EXPECT_EQ(h3->meshRenderer->material(), defaultMat) << "the hold under the dragged grip lets go";
  // The loop has ended: the dragged grip no longer follows the pointer.
  hh::Vec3 before = left->rb->position();
  dragTo({2, 2, 0}, 3);
  EXPECT_LT(left->rb->position().y, before.y) << "it falls";
  EXPECT_GT(std::abs(left->rb->position().x - 2), 1.0f);
}

TEST_F(PressTest, BreakAfterAWinShowsNoFailurePanel) {
  press(right->transform().position());
  dragTo(goal->transform().position(), 6);
  release(goal->transform().position());
  ASSERT_TRUE(gc->isCleared);
  left->joint->setBreakForce(1);
  steps(14, {0, 0}, false);
  EXPECT_FALSE(gc->isDead);
  EXPECT_FALSE(gc->breaking()) << "the heart is calm once the level is won";
  EXPECT_EQ(gc->band(), 0);
  steps(2, {0, 0}, false);
  EXPECT_TRUE(gc->isDead);
  EXPECT_FALSE(gc->heart->activeSelf());
  EXPECT_FALSE(gc->uiFail->activeSelf());
  EXPECT_TRUE(gc->uiSuccess->activeSelf());
  EXPECT_FALSE(right->rb->isKinematic());
}

TEST_F(PressTest, NextAndRetryShareOneEntry) {
  ASSERT_EQ(gc->evTriggerNext->triggers.size(), 1u);
  ASSERT_EQ(gc->evTriggerRetry->triggers.size(), 1u);
  // Both lists hold the same entry object, so a change made to it through one button applies to
  // the other as well.
  EXPECT_EQ(gc->evTriggerNext->triggers[0], gc->evTriggerRetry->triggers[0]);
  EXPECT_EQ(gc->evTriggerNext->triggers[0]->eventID, hh::EventType::PointerClick);
}

}  // namespace
}  // namespace handhold::test
