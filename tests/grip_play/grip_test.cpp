#include <gtest/gtest.h>

#include "grip_play/support/grip_fixture.h"

namespace handhold::test {
namespace {

using P = Grip::Position;

class HoldTest : public GripFixture {
 protected:
  void SetUp() override {
    h1 = &hold("H1", {-1, 0, 0}, true);
    h2 = &hold("H2", {1, 0, 0});
    g = &grip(P::LeftHand, {-1, 0, 0});
    other = &hold("Anchor", {3, 3, 0}, true);
    grip(P::RightHand, {3, 3, 0});
    centre = g->rb.get();
    gc = &controller();
    steps(3, {0, 0}, false);
  }
  hh::Material* mat(Block* b) const { return b->meshRenderer->material().get(); }
  Block *h1, *h2, *other;
  Grip* g;
  GameController1* gc;
};

// The material and set bookkeeping of one grip point over two holds, step by step.
TEST_F(HoldTest, MaterialTableOfAPickDragReleaseAndSecondPick) {
  struct Row {
    const char* step;
    hh::Material* h1Mat;
    bool h1HasG;
    Block* gBlock;
  };
  auto check = [&](const Row& r) {
    SCOPED_TRACE(r.step);
    EXPECT_EQ(mat(h1), r.h1Mat);
    EXPECT_EQ(h1->gripSet.count(g), r.h1HasG ? 1u : 0u);
    EXPECT_EQ(g->block.get(), r.gBlock);
  };
  // The sets and `block` follow the hold rules; the look follows the truth: a hold looks held
  // while a limb is fixed to it or the dragged limb would catch it, and at no other time.
  check({"level start", gripMat.get(), true, nullptr});
  press(g->transform().position());
  check({"picked up: let go here it takes H1 again", gripMat.get(), true, h1});
  dragTo({-1, 2, 0}, 4);
  check({"dragged out of H1", defaultMat.get(), false, nullptr});
  EXPECT_EQ(mat(h2), defaultMat.get());
  dragTo(h2->transform().position(), 8);
  check({"dragged into H2", defaultMat.get(), false, h2});
  EXPECT_EQ(mat(h2), gripMat.get());
  release(h2->transform().position());
  check({"released over H2", defaultMat.get(), false, h2});
  EXPECT_EQ(mat(h2), gripMat.get());
  EXPECT_EQ(h2->gripSet.count(g), 1u);
  steps(3, screenOf(h2->transform().position()), false);
  press(g->transform().position());
  check({"picked again", defaultMat.get(), false, h2});
  EXPECT_EQ(mat(h2), gripMat.get()) << "it would take H2 again";
  dragTo({1, 2, 0}, 4);
  EXPECT_EQ(mat(h2), defaultMat.get());
  EXPECT_EQ(h2->gripSet.count(g), 0u) << "the limb left its volume";
  EXPECT_FALSE(g->block);
}

TEST_F(HoldTest, DisconnectWithoutAJointChangesNothing) {
  press(g->transform().position());
  dragTo(h2->transform().position(), 8);
  ASSERT_EQ(g->block.get(), h2);
  ASSERT_FALSE(g->joint);
  g->disconnectJoint();
  EXPECT_EQ(g->block.get(), h2);
  EXPECT_EQ(mat(h2), gripMat.get());
}

TEST_F(HoldTest, OverlappingHoldsKeepTheLastEntered) {
  Block& a = hold("A", {-1, 3, 0});
  Block& b = hold("B", {-0.7f, 3, 0});  // overlaps A
  steps(1, {0, 0}, false);
  press(g->transform().position());
  dragTo({-1.3f, 3, 0}, 6);  // inside A only
  ASSERT_EQ(g->block.get(), &a);
  dragTo({-0.85f, 3, 0}, 4);  // inside both: B entered last
  EXPECT_EQ(g->block.get(), &b);
  dragTo({-0.45f, 3, 0}, 4);  // out of A's reach, which is not `block`: nothing happens
  EXPECT_EQ(g->block.get(), &b);
  EXPECT_EQ(mat(&a), defaultMat.get()) << "only the hold the limb would catch looks held";
  EXPECT_EQ(mat(&b), gripMat.get());
}

TEST_F(HoldTest, LeavingAHoldWhileNotHeldChangesNothing) {
  // Move the hold away from the fixed grip point; isCatch is false, so no bookkeeping.
  h1->rb->setPosition({-1, -3, 0});
  steps(3, {0, 0}, false);
  EXPECT_TRUE(h1->gripSet.count(g));
  EXPECT_EQ(mat(h1), gripMat.get());
  EXPECT_FALSE(g->block);
}

TEST_F(HoldTest, AJointBreakLogsOnceRaisesOnceAndClearsTheGrip) {
  int raised = 0;
  g->onJointBreak().subscribe([&] { ++raised; });
  press(other->transform().position() +
        hh::Vec3{0, 0, 0});  // picks the right hand: no joint left there
  hh::log::clear();
  g->joint->setBreakForce(1);
  steps(15, screenOf(other->transform().position()), true);  // 0.3 s over the limit
  EXPECT_EQ(raised, 1);
  EXPECT_FALSE(g->joint);
  EXPECT_FALSE(g->block);
  int debugLines = 0;
  for (const auto& line : hh::log::lines())
    if (line.level == hh::log::Level::Debug) {
      ++debugLines;
      float f = std::stof(line.text);
      EXPECT_GT(f, 1.0f) << line.text;
    }
  EXPECT_EQ(debugLines, 1);
}

// A placed limb pressed and let go, or nudged, stays on its hold while it is let go within
// reach of it (the reach itself is pinned by ALimbTakesAHoldOnlyWithinReachOfItsSurface): on
// the wall under this camera 89 px is a unit, the hold's face 0.3 from its centre and the reach
// 0.1 beyond it. Nudged well past that it hangs free. Each case starts on the hold's centre.
TEST_F(HoldTest, ATapOrANudgeLeavesALimbOnItsHold) {
  struct Case {
    const char* what;
    float nudgePixels;  // to the left, away from the other hold
    int heldSteps;      // of 0.02 s
    bool staysOnH1;
  } cases[] = {
      {"a tap of 0.04 s", 0, 2, true},
      {"a press of 0.3 s", 0, 15, true},
      {"a nudge of 5 px", 5, 10, true},
      {"a nudge of 20 px, still on the hold", 20, 30, true},
      {"a nudge of 30 px, off its face but within reach", 30, 30, true},
      {"a nudge of 60 px, out of reach", 60, 30, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (hh::distance(g->transform().position(), h1->transform().position()) > 1e-3f) {
      press(g->transform().position());
      dragTo(h1->transform().position(), 10);
      release(h1->transform().position());
      steps(60, screenOf(h1->transform().position()), false);
    }
    const hh::Vec2 at = screenOf(g->transform().position());
    step(at, true);
    ASSERT_EQ(gc->heldGrip(), g);
    const hh::Vec2 to = at - hh::Vec2{c.nudgePixels, 0};
    for (int i = 1; i < c.heldSteps; ++i)
      step(at + (to - at) * (static_cast<float>(i) / c.heldSteps), true);
    steps(40, to, true);  // the limb follows the finger at its bounded speed
    step(to, false);
    steps(60, to, false);
    EXPECT_EQ(gc->heldGrip(), nullptr);
    EXPECT_EQ(g->joint != nullptr, c.staysOnH1);
    if (c.staysOnH1) {
      ASSERT_TRUE(g->joint);
      EXPECT_EQ(g->joint->connectedBody(), h1->rb.get());
      EXPECT_EQ(mat(h1), gripMat.get());
    } else {
      EXPECT_EQ(mat(h1), defaultMat.get()) << "a hold nothing is on looks free";
    }
  }
}

}  // namespace
}  // namespace handhold::test
