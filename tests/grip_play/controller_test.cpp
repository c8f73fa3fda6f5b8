/*
 * Steps a small climbing scene through the game controller and checks how it treats grips, holds,
 * the strain gauge and the end of a level. Tests lay out holds and grips, then make the
 * controller, which fixes each grip to a starting hold with a breakable joint. A press picks a
 * grip and cuts its joint, a drag moves it, and a release joins it to the hold it touches or
 * leaves it free. The joints' load feeds a twenty-sample window whose peak colours the heart, and
 * enough red allows a break. A win or a break ends the pointer's control.
 */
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

// The gauge's bands by the highest sample of the window: both lines are strict, so exactly
// 0.35 is amber and exactly 0.2 green.
TEST_F(ControllerTest, GaugeBandsAtTheThresholds) {
  hold("Start", {0, 0, 0}, true);
  GameController1& gc = controller();  // no grips: every new sample is 0
  steps(1, {0, 0}, false);
  struct Case {
    float peak;  // the one sample above 0 left in the window after the next one
    hh::Color color;
    float speed;
  } cases[] = {
      {0.0f, Constants::heartColor1, 1},    {0.2f, Constants::heartColor1, 1},
      {0.2001f, Constants::heartColor2, 2}, {0.35f, Constants::heartColor2, 2},
      {0.3501f, Constants::heartColor3, 3}, {1.5f, Constants::heartColor3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.peak);
    gc.forceValueLogs.assign(20, 0.0f);
    // The step below appends a 0 and drops the entry at index 0, so a peak in the middle is still
    // in the window when the gauge is read.
    gc.forceValueLogs[10] = c.peak;
    steps(1, {0, 0}, false);
    EXPECT_EQ(gc.heartImage->color(), c.color);
    EXPECT_EQ(gc.heartOutlineImage->color(), c.color);
    EXPECT_EQ(gc.heartAnimator->speed, c.speed);
  }
}

// The gauge shows the highest of the last twenty samples: a spike shows at once, whole, and
// for exactly as long as it stays in the window.
TEST_F(ControllerTest, GaugeShowsThePeakOfTheLastTwentySamples) {
  hold("Start", {0, 0, 0}, true);
  // 40 is the body's mass: its weight of 40 * 9.81 = 392.4 over the break limit of 2000 gives the
  // sample of about 0.196 checked below.
  grip(P::LeftHand, {0, 0, 0}, 40);
  GameController1& gc = controller();
  EXPECT_EQ(gc.forceValueLogs, std::vector<float>(20, 0.0f));
  steps(60, {0, 0}, false);  // settle: the joint now carries the body's weight
  float sample = gc.forceValueLogs.back();
  EXPECT_NEAR(sample, 40 * 9.81f / 2000, 0.01f);

  // getCurrentForce() is not a plain read: each call drops the oldest sample and appends the
  // current load, so the window is refilled before each case.
  gc.forceValueLogs.assign(20, 0.0f);
  EXPECT_NEAR(gc.getCurrentForce(), sample, 0.002f) << "one sample among 19 zeros shows whole";
  gc.forceValueLogs.assign(20, 0.0f);
  gc.forceValueLogs[0] = 0.9f;
  EXPECT_NEAR(gc.getCurrentForce(), sample, 0.002f) << "the oldest entry has just dropped out";
  gc.forceValueLogs.assign(20, 0.0f);
  gc.forceValueLogs[1] = 0.9f;
  // The first call moves the spike from index 1 to index 0, where it still shows; the second drops
  // it, and the gauge falls back to the body's own load.
  for (int i = 1; i <= 2; ++i) {
    float shown = gc.getCurrentForce();
    EXPECT_EQ(gc.forceValueLogs.size(), 20u);
    EXPECT_NEAR(shown, i == 1 ? 0.9f : sample, 0.002f) << "after " << i;
  }
}

// A grip past its limit breaks only once the heart has shown red for 0.3 s (15 steps) within
// the last second: 14 red steps and it holds for good, 15 and it goes at the next step.
struct BreakCase {
  // Steps of red given before the count begins. At 0.02 s each, 15 make up the 0.3 s a break waits
  // for, and 14 give just 0.28 s.
  int redSteps;
  int brokeAt;  // the step of the break after the heart turned red, or -1 for none in 60
};

class BreakWarning : public GripFixture, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(BreakWarning, AGripPastItsLimitBreaksOnlyAfterTheHeartWasRedLongEnough) {
  hold("Start", {0, 0, 0}, true);
  Grip& g = grip(P::LeftHand, {0, 0, 0}, 40);
  GameController1& gc = controller();
  steps(30, {0, 0}, false);
  ASSERT_TRUE(g.joint);
  g.joint->setBreakForce(1);  // far past it: the body's weight alone
  showRedFor(gc, GetParam().redSteps);
  int brokeAt = -1;
  // 60 steps are 1.2 s, longer than the one second in which red time counts, so a grip that still
  // holds at the end has outlived its warning.
  for (int i = 1; i <= 60 && brokeAt < 0; ++i) {
    step({0, 0}, false);
    if (gc.isDead) brokeAt = i;
  }
  EXPECT_EQ(brokeAt, GetParam().brokeAt);
  // Cases without a break carry -1, so the failure panel is expected exactly where a break is.
  EXPECT_EQ(gc.uiFail->activeSelf(), GetParam().brokeAt > 0);
}

// 19 red steps bring the break no sooner than 15 do: both go at step 16.
INSTANTIATE_TEST_SUITE_P(RedSteps, BreakWarning,
                         ::testing::Values(BreakCase{0, -1}, BreakCase{14, -1}, BreakCase{15, 16},
                                           BreakCase{19, 16}),
                         [](const auto& info) {
                           // Gives names such as red15. GoogleTest needs them unique within the
                           // suite, so no two cases may share a redSteps value.
                           return "red" + std::to_string(info.param.redSteps);
                         });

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
  press({0, -3, 0});
  EXPECT_EQ(gc->heldGrip(), nullptr);
  // A grip that had been picked would have lost its joint on the press.
  EXPECT_TRUE(left->joint);
  EXPECT_NEAR(gc->finger->eulerAngles().y, 1.0f, 1e-3f);
  EXPECT_NEAR(gc->fingerImg->color().a, GameController1::pressedAlpha, 1e-6f);
  release({0, -3, 0});
  EXPECT_NEAR(gc->fingerImg->color().a, GameController1::releasedAlpha, 1e-6f);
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
  showRedFor(*gc, 19);
  // With 19 red steps behind it the break comes at step 16, as in the red19 case above: 15 steps
  // pass here and the single step after them breaks the joint.
  steps(15, screenOf(h3->transform().position()), true);
  EXPECT_FALSE(gc->isDead) << "not before the heart has warned for 0.3 s";
  steps(1, screenOf(h3->transform().position()), true);
  hh::log::clear();
  EXPECT_TRUE(gc->isDead);
  EXPECT_TRUE(gc->uiFail->activeSelf());
  EXPECT_FALSE(gc->heart->activeSelf());
  // One broken joint drops the whole climber: the dragged grip had no joint to break, yet it too
  // is let go and turns dynamic again.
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
  // The pointer is now at x = 2, so a grip that still followed it would be closing this gap.
  EXPECT_GT(std::abs(left->rb->position().x - 2), 1.0f);
}

TEST_F(PressTest, BreakAfterAWinShowsNoFailurePanel) {
  press(right->transform().position());
  dragTo(goal->transform().position(), 6);
  release(goal->transform().position());
  ASSERT_TRUE(gc->isCleared);
  // The loop ended with the win, but a break is still handled. It comes within two steps, with no
  // call to showRedFor, and marks the climber dead and hides the heart while the success panel
  // stays up.
  left->joint->setBreakForce(1);
  steps(2, {0, 0}, false);
  EXPECT_TRUE(gc->isDead);
  EXPECT_FALSE(gc->heart->activeSelf());
  EXPECT_FALSE(gc->uiFail->activeSelf());
  EXPECT_TRUE(gc->uiSuccess->activeSelf());
  // The win left this grip kinematic, and the break is what frees it.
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
