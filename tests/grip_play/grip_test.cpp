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
  check({"picked up: it would hang free here", defaultMat.get(), true, nullptr});
  dragTo({-1, 2, 0}, 4);
  check({"dragged out of H1", defaultMat.get(), true, nullptr});
  EXPECT_EQ(mat(h2), defaultMat.get());
  dragTo(h2->transform().position(), 8);
  check({"dragged into H2", defaultMat.get(), true, h2});
  EXPECT_EQ(mat(h2), gripMat.get());
  release(h2->transform().position());
  check({"released over H2", defaultMat.get(), true, h2});
  EXPECT_EQ(mat(h2), gripMat.get());
  EXPECT_EQ(h2->gripSet.count(g), 1u);
  steps(3, screenOf(h2->transform().position()), false);
  press(g->transform().position());
  check({"picked again", defaultMat.get(), true, nullptr});
  EXPECT_EQ(mat(h2), defaultMat.get());
  EXPECT_EQ(h2->gripSet.count(g), 1u) << "the set keeps a grip that has left";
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

}  // namespace
}  // namespace handhold::test
