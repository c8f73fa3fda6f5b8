// The drag step: the limb keeps its offset from the finger, moves at a bounded speed that
// falls to a stop as the load nears the limit, takes only a hold it visibly touches; and the
// trace fields the controller adds.
#include <gtest/gtest.h>

#include <algorithm>

#include "grip_play/support/grip_fixture.h"

namespace handhold::test {
namespace {

using P = Grip::Position;

// The drag's top speed by load and red time: full to a load of 0.3, falling in a straight
// line to a stop at 0.55, and after 0.35 s of red within the last second a creep of 0.25.
TEST(DragSpeed, FallsWithTheLoadAndCreepsOnlyAfterTheRedHasShown) {
  struct Case {
    float load, redSeconds, speed;
  } cases[] = {
      {0.0f, 0, 2.5f},         // no load: the top speed
      {0.2985f, 0, 2.5f},      // just under the ease
      {0.3015f, 0, 2.485f},    // just into it: 2.5 * (0.55 - 0.3015) / 0.25
      {0.425f, 0, 1.25f},      // half way
      {0.5475f, 0, 0.025f},    // just short of the stop
      {0.5525f, 0, 0.0f},      // just past it
      {0.95f, 0.348f, 0.0f},   // red for just under the warning
      {0.95f, 0.352f, 0.25f},  // and just over: the creep
      {0.5475f, 1.0f, 0.25f},  // once warned the creep is a floor
      {0.1f, 1.0f, 2.5f},      // a light load outruns the creep
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "load " << c.load << " red " << c.redSeconds);
    EXPECT_NEAR(LimbDrag::speedAt(c.load, c.redSeconds), c.speed, 1e-4f);
  }
}

class DragTest : public GripFixture {
 protected:
  void SetUp() override {
    hold("H1", {-1, 0, 0}, true);
    hold("H2", {1, 0, 0}, true);
    hold("F1", {-1, -2, 0}, true);
    hold("F2", {1, -2, 0}, true);
    left = &grip(P::LeftHand, {-1, 0, 0});
    right = &grip(P::RightHand, {1, 0, 0});
    leftFoot = &grip(P::LeftFoot, {-1, -2, 0});
    rightFoot = &grip(P::RightFoot, {1, -2, 0});
    centre = left->rb.get();
    gc = &controller();
    steps(5, {0, 0}, false);
  }
  hh::Vec3 at(const Grip* g) const { return g->rb->position(); }
  Grip *left, *right, *leftFoot, *rightFoot;
  GameController1* gc;
};

// Pressed 0.12 off its centre (inside its 0.2 pick sphere), the limb does not jump to the
// finger; a drag carries it by the finger's own movement on the wall.
TEST_F(DragTest, APressOffCentreKeepsItsOffsetAndTheDragMovesTheLimbByTheFingersWay) {
  const hh::Vec3 start = at(left);
  const hh::Vec3 pressAt = start + hh::Vec3{0.12f, 0.05f, 0};
  press(pressAt);
  ASSERT_EQ(gc->heldGrip(), left);
  steps(10, screenOf(pressAt), true);
  EXPECT_LT((at(left) - start).length(), 1e-4f) << "a press that does not move moves nothing";

  const hh::Vec3 way{-0.6f, 0.8f, 0};
  dragTo(pressAt + way, 10);
  // The wall stands 0.4 behind the limbs, so the finger's way on it is 1.04 times its way on
  // the limbs' plane.
  const hh::Vec3 expected = start + way * 1.04f;
  EXPECT_NEAR(at(left).x, expected.x, 0.01f);
  EXPECT_NEAR(at(left).y, expected.y, 0.01f);
  EXPECT_GT((at(left) - (pressAt + way)).length(), 0.1f) << "not at the finger itself";
}

// A finger that jumps far in one frame: the limb follows at no more than the top speed, and
// at a share of it while fewer than three other limbs hold, when the climber swings at the
// least pull.
TEST_F(DragTest, AQuickSwipeMovesTheLimbAtTheBoundedSpeed) {
  struct Case {
    const char* what;
    int othersLetGo;
    float speed;
  } cases[] = {
      {"three others hold", 0, 2.5f},  // the top speed
      {"two others hold", 1, 0.75f},   // 0.3 of it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.othersLetGo) rightFoot->disconnectJoint();
    press(at(left));
    ASSERT_EQ(gc->heldGrip(), left);
    const hh::Vec3 from = at(left), far = from + hh::Vec3{0, 2.5f, 0};
    const float maxStep = c.speed * 0.02f;
    hh::Vec3 before = at(left);
    int stepsTaken = 0;
    for (; stepsTaken < 400; ++stepsTaken) {
      step(screenOf(far), true);
      const float moved = (at(left) - before).length();
      before = at(left);
      if (moved < 1e-5f) break;
      EXPECT_LE(moved, maxStep + 1e-4f) << "step " << stepsTaken;
      if (stepsTaken < 20) {
        // From rest it gathers 0.2 units a second each step (10 a second squared), so a
        // light load reaches full speed on the 13th step (the 4th on two holds).
        const float gathered = 0.004f * static_cast<float>(stepsTaken + 1);
        EXPECT_NEAR(moved, std::min(gathered, maxStep), 1e-3f) << "step " << stepsTaken;
      }
    }
    EXPECT_NEAR(at(left).y, from.y + 2.5f * 1.04f, 0.05f) << "and gets there";
    EXPECT_GE(stepsTaken, static_cast<int>(2.5f / maxStep)) << "no faster than the bound";
    // Back onto its hold for the next case.
    dragTo(from, 5);
    release(from);
    steps(30, screenOf(from), false);
    ASSERT_TRUE(left->joint);
  }
}

// Swiped far, the limb brakes at the rate it gathered speed: it does not stop dead at full
// speed, whose jolt would land on the climber's other grips.
TEST_F(DragTest, ASwipedLimbBrakesBeforeItsTarget) {
  press(at(left));
  const hh::Vec3 far = at(left) + hh::Vec3{0, 1.5f, 0};
  std::vector<float> moves;
  hh::Vec3 before = at(left);
  for (int i = 0; i < 200; ++i) {
    step(screenOf(far), true);
    const float moved = (at(left) - before).length();
    before = at(left);
    if (moved < 1e-6f) break;
    moves.push_back(moved);
  }
  ASSERT_GE(moves.size(), 10u);
  EXPECT_NEAR(*std::max_element(moves.begin(), moves.end()), 0.05f, 1e-3f)
      << "full speed on the way";
  for (size_t i = moves.size() - 6; i + 1 < moves.size(); ++i)
    EXPECT_LT(moves[i + 1], moves[i]) << i;
  EXPECT_LT(moves.back(), 0.01f) << "the last step, against 0.05 at full speed";
}

// Let go before the limb has caught up with a swipe, it finishes its way and takes the hold
// under the finger.
TEST_F(DragTest, ALimbLetGoOnItsWayFinishesItAndTakesTheHold) {
  Block& near = hold("Near", {-1, 0.8f, 0});
  steps(1, {0, 0}, false);
  press(at(left));
  step(screenOf(near.transform().position()), true);
  release(near.transform().position());
  EXPECT_EQ(gc->heldGrip(), left) << "still on its way";
  steps(25, screenOf(near.transform().position()), false);
  EXPECT_EQ(gc->heldGrip(), nullptr);
  ASSERT_TRUE(left->joint);
  EXPECT_EQ(left->joint->connectedBody(), near.rb.get());
}

// The catch rule from both sides: the fixture's holds are 0.6 boxes and the limb's catch
// sphere reaches 0.2 past them, but only a limb within 0.1 of the box takes the hold.
TEST_F(DragTest, ALimbTakesAHoldOnlyWithinReachOfItsSurface) {
  struct Case {
    float gap;
    bool within;
  } cases[] = {{0.0995f, true}, {0.1005f, false}};
  for (const auto [gap, within] : cases) {
    SCOPED_TRACE(gap);
    const hh::Vec3 free{-1.5f, 1.5f + gap * 40, 0};  // a fresh spot each time, far from the others
    press(at(left));
    dragTo(free, 5);
    ASSERT_EQ(gc->heldGrip(), left);
    const hh::Vec3 limb = at(left);
    Block& h = hold("Side" + std::to_string(gap), limb + hh::Vec3{0.3f + gap, 0, 0});
    steps(3, screenOf(free), true);
    EXPECT_NEAR(h.surfaceDistance(limb), gap, 1e-4f);
    EXPECT_EQ(left->block.get() == &h, within);
    EXPECT_EQ(h.meshRenderer->material(), within ? gripMat : defaultMat);
    release(free);
    steps(26, screenOf(free), false);
    EXPECT_EQ(left->joint && left->joint->connectedBody() == h.rb.get(), within);
    // Back to its starting hold for the next case.
    press(at(left));
    dragTo({-1, 0, 0}, 5);
    release({-1, 0, 0});
    steps(26, screenOf({-1, 0, 0}), false);
  }
}

TEST_F(DragTest, SurfaceDistanceOfATurnedScaledHold) {
  Block& b = hold("Turned", {5, 5, 0});
  b.transform().setEulerAngles({0, 0, 90});
  b.transform().setLocalScale({2, 1, 1});
  // The 0.6 box, 2 wide along its own x, now stands along the world's y.
  struct Case {
    hh::Vec3 p;
    float d;
  } cases[] = {
      {{5, 5, 0}, 0},    {{5.4f, 5, 0}, 0.1f},       {{5, 5.7f, 0}, 0.1f},
      {{5, 5.5f, 0}, 0}, {{5.3f, 5.6f, 0.4f}, 0.1f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y << "," << c.p.z);
    EXPECT_NEAR(b.surfaceDistance(c.p), c.d, 1e-4f);
  }
}

std::string traceOf(const GameController1& gc) {
  hh::ReportFields f;
  gc.addTraceFields(f);
  return f.json();
}

TEST_F(DragTest, TraceNamesTheHeldLimbTheBandAndWhichHoldsAreHeld) {
  std::string t = traceOf(*gc);
  EXPECT_NE(t.find("\"outcome\":\"playing\""), std::string::npos) << t;
  EXPECT_NE(t.find("\"band\":\"green\""), std::string::npos) << t;
  EXPECT_NE(t.find("\"held\":null"), std::string::npos) << t;
  EXPECT_NE(t.find("{\"name\":\"H1\",\"screen\":["), std::string::npos) << t;
  EXPECT_NE(t.find("\"goal\":false,\"held\":true}"), std::string::npos) << t;
  EXPECT_NE(t.substr(0, t.find("\"holds\"")).find("\"RH\":["), std::string::npos) << t;

  press(at(left));
  t = traceOf(*gc);
  EXPECT_NE(t.find("\"held\":\"LH\""), std::string::npos) << t;
  EXPECT_NE(t.find("{\"name\":\"H1\",\"screen\":"), std::string::npos);
  size_t h1 = t.find("{\"name\":\"H1\"");
  EXPECT_NE(t.find("\"held\":true}", h1), std::string::npos) << "let go here it takes H1: " << t;
  dragTo(at(left) + hh::Vec3{0, 1.2f, 0}, 5);
  t = traceOf(*gc);
  h1 = t.find("{\"name\":\"H1\"");
  EXPECT_NE(t.find("\"held\":false}", h1), std::string::npos) << "its limb has left H1: " << t;

  // The band follows the gauge: a window full of red samples.
  loadGauge(*gc, 0.5f);
  step(screenOf(at(left)), true);
  EXPECT_EQ(gc->band(), 2);
  EXPECT_NE(traceOf(*gc).find("\"band\":\"red\""), std::string::npos);
}

}  // namespace
}  // namespace handhold::test
