// How the real levels feel under the real physics: the climber hangs still and calm on its
// starting holds, a reach to a neighbouring hold keeps the load under the limit, and a limb
// pulled far past its reach takes the gauge through its middle band to a break and a drop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/physics/physics.h"
#include "engine/platform/log.h"
#include "engine/ui/animator.h"
#include "grip_play/support/play_harness.h"

namespace handhold::test {
namespace {

using P = Grip::Position;

// The gauge's band as the player sees it: the heart's beat speed, 1 to 3.
int band(PlayHarness& h) {
  return static_cast<int>(h.controller().heartAnimator->speed + 0.5f);
}

// The widest gap that has opened at any of the climber's body joints: each joint's anchor
// as its own body carries it against where the connected body carries it.
class JointGaps {
 public:
  explicit JointGaps(PlayHarness& h) {
    for (hh::RagdollJoint* j : h.world().findAll<hh::RagdollJoint>())
      if (j->connectedBody())
        joints_.push_back({j, j->connectedBody()->transform().inverseTransformPoint(
                                  j->transform().transformPoint(j->anchor))});
  }
  size_t count() const { return joints_.size(); }
  float widest() const {
    float w = 0;
    for (const auto& [j, inB] : joints_)
      w = std::max(w, (j->transform().transformPoint(j->anchor) -
                       j->connectedBody()->transform().transformPoint(inB))
                          .length());
    return w;
  }

 private:
  std::vector<std::pair<hh::RagdollJoint*, hh::Vec3>> joints_;
};

struct DragStats {
  int highestBand = 0;
  bool sawMiddleBand = false;
  float widestGap = 0;  // while the climber still hung
  float gapAtCue = -1;  // when the breaking cue first showed
};

// Presses the limb where it shows on screen, drags it to `target` over `frames` frames (eased
// as a finger slows near its target, or at an even pace), holds it there for `holdFrames`
// and lets go.
DragStats drag(PlayHarness& h, P limb, hh::Vec3 target, int frames, int holdFrames,
               bool eased = true) {
  DragStats s;
  JointGaps gaps(h);
  auto note = [&] {
    s.highestBand = std::max(s.highestBand, band(h));
    s.sawMiddleBand = s.sawMiddleBand || band(h) == 2;
    if (!h.controller().isDead) s.widestGap = std::max(s.widestGap, gaps.widest());
    if (s.gapAtCue < 0 && h.controller().breaking()) s.gapAtCue = gaps.widest();
  };
  hh::Vec2 from = h.screenOf(h.grip(limb)->transform().position());
  hh::Vec2 to = h.screenOf(target);
  for (int i = 0; i <= frames && !h.controller().isDead; ++i) {
    float t = static_cast<float>(i) / static_cast<float>(frames);
    h.frameAt(from + (to - from) * (eased ? 1 - (1 - t) * (1 - t) : t), true);
    note();
  }
  for (int i = 0; i < holdFrames && !h.controller().isDead; ++i) {
    h.frameAt(to, true);
    note();
  }
  h.frameAt(to, false);
  return s;
}

// Every body of the climber: the grip points and the parts under the climber's root.
std::vector<hh::RigidBody*> climberBodies(PlayHarness& h) {
  std::vector<hh::RigidBody*> out;
  for (hh::RigidBody* rb : h.world().findAll<hh::RigidBody>())
    if (!rb->object().getComponent<Block>()) out.push_back(rb);
  return out;
}

class HangOnStartingHolds : public ::testing::TestWithParam<int> {};

TEST_P(HangOnStartingHolds, StillCalmAndInFrontOfTheWall) {
  PlayHarness h(GetParam());
  // Untouched, the heart reads green from the level's first frame, with no breaking cue.
  int notGreen = 0, cue = 0;
  for (int i = 0; i < 180; ++i) {
    h.idle(1);
    notGreen += band(h) != 1;
    cue += h.controller().breaking();
  }
  EXPECT_EQ(notGreen, 0) << "frames of the untouched start not green";
  EXPECT_EQ(cue, 0);
  EXPECT_FALSE(h.controller().isDead);
  EXPECT_EQ(band(h), 1) << "hanging on four holds shows the lowest band";
  JointGaps gaps(h);
  EXPECT_GE(gaps.count(), 9u);
  std::vector<hh::RigidBody*> bodies = climberBodies(h);
  ASSERT_GE(bodies.size(), 10u);
  hh::SceneObject* wall = h.world().findObject("Wall");
  ASSERT_NE(wall, nullptr);
  const float wallFace =
      wall->transform().position().z - wall->getComponent<hh::BoxCollider>()->size().z / 2;
  for (hh::RigidBody* rb : bodies) {
    SCOPED_TRACE(rb->object().name());
    EXPECT_LT(rb->velocity().length(), 0.05f) << "the climber has come to rest";
    EXPECT_LT(rb->angularVelocity().length(), 0.2f);
    // No part is thicker than 0.2: a centre that far in front of the wall keeps its part out
    // of it, and none drifts off towards the camera.
    EXPECT_LT(rb->position().z, wallFace - 0.1f);
    EXPECT_GT(rb->position().z, -0.3f);
  }
  // Three seconds on, nothing has crept.
  std::vector<hh::Vec3> before;
  for (hh::RigidBody* rb : bodies) before.push_back(rb->position());
  h.idle(180);
  for (size_t i = 0; i < bodies.size(); ++i)
    EXPECT_LT((bodies[i]->position() - before[i]).length(), 0.01f) << bodies[i]->object().name();
  EXPECT_LT(gaps.widest(), 0.01f) << "the joints do not creep apart";
  for (Grip* g : h.controller().gripList) EXPECT_TRUE(g->joint);
}

INSTANTIATE_TEST_SUITE_P(Levels, HangOnStartingHolds, ::testing::Values(1, 2, 3, 4, 5),
                         [](const auto& info) { return "Lv00" + std::to_string(info.param); });

TEST(PlayFeel, ReachToANeighbouringHoldStaysUnderTheLimit) {
  PlayHarness h(1);
  h.idle(60);
  // Level 1's first step: the right foot to the hold above it.
  DragStats s = drag(h, P::RightFoot, h.hold("rf1")->transform().position(), 36, 12);
  h.idle(60);
  EXPECT_FALSE(h.controller().isDead);
  EXPECT_LT(s.highestBand, 3) << "a normal reach never shows the red band";
  EXPECT_LT(s.widestGap, 0.04f) << "the body holds together";
  EXPECT_TRUE(h.grip(P::RightFoot)->joint) << "the foot is fixed to its new hold";
  EXPECT_EQ(band(h), 1) << "and the climber settles back into the lowest band";
}

struct Stretch {
  const char* name;
  P limb;
  hh::Vec3 target;  // far past the limb's reach
};

void PrintTo(const Stretch& c, std::ostream* os) {
  *os << c.name;
}

class StretchPastReach : public ::testing::TestWithParam<Stretch> {};

// Pulled at an even half a metre per second, so the load climbs through the bands instead of
// jumping past them as it does when a limb is yanked.
TEST_P(StretchPastReach, LoadRisesThroughTheBandsToABreakAndTheClimberDrops) {
  const Stretch& c = GetParam();
  PlayHarness h(2);  // no tutorial to refuse the limb
  h.idle(60);
  hh::log::clear();
  float pelvisBefore = h.controller().playerCenterRB->position().y;
  float distance = (c.target - h.grip(c.limb)->transform().position()).length();
  DragStats s = drag(h, c.limb, c.target, static_cast<int>(distance / 0.5f * 60), 60, false);
  ASSERT_TRUE(h.controller().isDead) << "a joint broke";
  EXPECT_TRUE(s.sawMiddleBand) << "the gauge went through the middle band on the way";
  EXPECT_EQ(s.highestBand, 3);
  // The load sways about the limit as the body gives, so the cue comes and goes and the limb
  // creeps on between its spells until one lasts 0.3 s: the body stretches further by then.
  EXPECT_GE(s.gapAtCue, 0.0f) << "the cue showed";
  EXPECT_LT(s.gapAtCue, 0.1f) << "stretched, but not pulled apart, when the cue shows";
  EXPECT_LT(s.widestGap, 0.25f) << "nor by the break";
  // The break logged the force of the joint that broke.
  int breaks = 0;
  for (const hh::log::Line& l : hh::log::lines())
    if (l.level == hh::log::Level::Debug && std::atof(l.text.c_str()) > 0) ++breaks;
  EXPECT_GE(breaks, 1);
  h.idle(60);
  for (Grip* g : h.controller().gripList) EXPECT_FALSE(g->joint);
  EXPECT_LT(h.controller().playerCenterRB->position().y, pelvisBefore - 1.0f)
      << "the climber dropped";
  EXPECT_FALSE(h.controller().heart->activeSelf());
  EXPECT_TRUE(h.controller().uiFail->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(
    Limbs, StretchPastReach,
    ::testing::Values(Stretch{"LeftHandUpAndOut", P::LeftHand, {-1.5f, 3.5f, 0}},
                      Stretch{"RightHandUpAndOut", P::RightHand, {1.6f, 3.5f, 0}},
                      Stretch{"LeftHandSideways", P::LeftHand, {-1.7f, 1.0f, 0}},
                      Stretch{"LeftFootDownAndOut", P::LeftFoot, {-1.6f, -2.6f, 0}},
                      Stretch{"RightFootDown", P::RightFoot, {0.6f, -2.6f, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace handhold::test
