// Fixed and ragdoll joints: holding, the report of joints over their force or torque limits,
// the break their owner asks for and its callbacks, removal on destroy, and the torque measured
// about the joint.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/support/physics_fixture.h"

namespace hh::test {
namespace {

constexpr float kG = 9.81f;
constexpr float kInf = std::numeric_limits<float>::infinity();

// A kinematic anchor holds a box one metre to its side through the joint under test: the
// joint carries the box's weight and its lever about the anchor.
class Cantilever : public PhysicsTest {
 protected:
  static constexpr float kMass = 4, kArm = 1;
  static constexpr float kWeight = kMass * kG;
  static constexpr float kTorque = kMass * kG * kArm;

  // With `breaker`, every joint reported over its limits breaks right after its step.
  void build(float breakForce, float breakTorque, bool breaker = true) {
    if (breaker) object("Breaker").addComponent<BreakOverloaded>();
    anchor = &dynamicBox({0, 5, 0}, {0.2f, 0.2f, 0.2f}, 1, "Anchor");
    anchor->setKinematic(true);
    box = &dynamicBox({kArm, 5, 0}, {0.3f, 0.3f, 0.3f}, kMass, "Box");
    joint = &anchor->object().addComponent<FixedJoint>();
    joint->setBreakForce(breakForce);
    joint->setBreakTorque(breakTorque);
    joint->setConnectedBody(box);
    log1 = &anchor->object().addComponent<ContactLog>(&journal, "first");
    log2 = &anchor->object().addComponent<ContactLog>(&journal, "second");
    boxLog = &box->object().addComponent<ContactLog>(&journal, "box");
  }

  RigidBody* anchor = nullptr;
  RigidBody* box = nullptr;
  FixedJoint* joint = nullptr;
  ContactLog *log1 = nullptr, *log2 = nullptr, *boxLog = nullptr;
  std::vector<std::string> journal;
};

TEST_F(Cantilever, ReadsTheWeightAndTheLeverOfWhatItHolds) {
  build(kInf, kInf);
  steps(100);
  // The joint pulls the anchor down and turns it about -z, as the box hangs off +x.
  EXPECT_NEAR(joint->currentForce().x, 0, 0.01f * kWeight);
  EXPECT_NEAR(joint->currentForce().y, -kWeight, 0.01f * kWeight);
  EXPECT_NEAR(joint->currentTorque().z, -kTorque, 0.01f * kTorque);
  EXPECT_NEAR(joint->currentTorque().x, 0, 0.01f * kTorque);
  // The solver's compliance lets it sag a little (8 cm if joints started each step afresh).
  EXPECT_NEAR(box->position().y, 5, 0.065f);
  EXPECT_LT(box->velocity().length(), 0.01f);
}

struct Limit {
  const char* name;
  float forceFactor;   // break force as a multiple of the weight (0: infinite)
  float torqueFactor;  // break torque as a multiple of the lever torque (0: infinite)
  bool breaks;
};

class JointLimit : public Cantilever, public ::testing::WithParamInterface<Limit> {};

TEST_P(JointLimit, HoldsUnderItsLimitAndBreaksAbove) {
  const Limit& l = GetParam();
  float bf = l.forceFactor > 0 ? l.forceFactor * kWeight : kInf;
  float bt = l.torqueFactor > 0 ? l.torqueFactor * kTorque : kInf;
  build(bf, bt);
  int brokeAt = -1;
  float lastForce = 0, lastTorque = 0;
  bool simulatedWhenBroken = true;
  // Read within each frame: a broken joint is gone at the end of its frame.
  for (int i = 0; i < 100 && brokeAt < 0; ++i) {
    steps(1, [&](World&) {
      if (joint->isDestroyed()) {
        brokeAt = i;
        simulatedWhenBroken = joint->inSimulation();
      }
      lastForce = joint->currentForce().length();
      lastTorque = joint->currentTorque().length();
    });
  }
  if (!l.breaks) {
    EXPECT_EQ(brokeAt, -1);
    EXPECT_TRUE(joint->inSimulation());
    EXPECT_LE(lastForce, bf);
    EXPECT_LE(lastTorque, bt);
    EXPECT_TRUE(journal.empty());
    return;
  }
  ASSERT_GE(brokeAt, 0);
  // Every component on the joint's object hears it, in order, with the force that broke it;
  // the box on the other side does not.
  EXPECT_EQ(journal, (std::vector<std::string>{"first:jointBreak", "second:jointBreak"}));
  ASSERT_EQ(log1->breakForces.size(), 1u);
  EXPECT_EQ(log1->breakForces, log2->breakForces);
  float reported = log1->breakForces[0];
  EXPECT_FLOAT_EQ(reported, lastForce);
  if (l.forceFactor > 0) {
    EXPECT_GT(reported, bf);
  }
  if (l.torqueFactor > 0) {
    EXPECT_GT(lastTorque, bt);
  }
  EXPECT_FALSE(simulatedWhenBroken);
  // Gone at the end of the frame; the box falls.
  EXPECT_EQ(anchor->object().getComponent<FixedJoint>(), nullptr);
  EXPECT_EQ(physics->jointCount(), 0u);
  steps(10);
  EXPECT_LT(box->position().y, 4.9f);
}

// Left to itself a joint far past its limit stays in: the report names it after every step with
// its readings, and it breaks only when its owner breaks it. One under its limits is not named.
TEST_F(Cantilever, AnOverloadedJointIsReportedUntilItsOwnerBreaksIt) {
  build(0.5f * kWeight, kInf, false);
  steps(30);
  EXPECT_TRUE(joint->inSimulation());
  EXPECT_TRUE(journal.empty());
  ASSERT_EQ(physics->overloadedJoints().size(), 1u);
  const PhysicsWorld::Overload& over = physics->overloadedJoints()[0];
  EXPECT_EQ(over.joint.get(), joint);
  EXPECT_GT(over.force, 0.9f * kWeight) << "the load is well over the limit";
  EXPECT_FLOAT_EQ(over.force, joint->currentForce().length());
  EXPECT_FLOAT_EQ(over.torque, joint->currentTorque().length());
  bool simulated = true;
  steps(1, [&](World&) {
    physics->breakJoint(*joint, 123.0f);
    simulated = joint->inSimulation();
  });
  EXPECT_FALSE(simulated);
  EXPECT_EQ(journal, (std::vector<std::string>{"first:jointBreak", "second:jointBreak"}));
  EXPECT_EQ(log1->breakForces, std::vector<float>{123.0f});
  EXPECT_EQ(anchor->object().getComponent<FixedJoint>(), nullptr) << "gone at the frame's end";

  build(1.6f * kWeight, kInf, false);
  steps(30);
  EXPECT_TRUE(physics->overloadedJoints().empty());
}

INSTANTIATE_TEST_SUITE_P(Limits, JointLimit,
                         // The reading overshoots the steady load by up to 40% as the box is
                         // caught, so "holds" leaves room above that.
                         ::testing::Values(Limit{"force_holds", 1.6f, 0, false},
                                           Limit{"force_breaks", 0.6f, 0, true},
                                           Limit{"torque_holds", 0, 1.6f, false},
                                           Limit{"torque_breaks", 0, 0.6f, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A sudden load ramps the reading up over a few steps; the break comes in the first step
// whose reading passes the limit, not a step later.
TEST_F(Cantilever, BreakComesInTheStepThatPassesTheLimit) {
  build(0.9f * kWeight, kInf);
  float previous = 0;
  bool broke = false;
  for (int i = 0; i < 100 && !broke; ++i) {
    previous = joint->currentForce().length();
    steps(1, [&](World&) { broke = joint->isDestroyed(); });
  }
  ASSERT_TRUE(broke);
  EXPECT_LE(previous, 0.9f * kWeight);
  EXPECT_GT(log1->breakForces.at(0), 0.9f * kWeight);
}

TEST_F(Cantilever, DestroyedJointLeavesTheSimulationAtOnce) {
  build(kInf, kInf);
  steps(20);
  ASSERT_EQ(physics->jointCount(), 1u);
  world.destroy(*joint);
  EXPECT_EQ(physics->jointCount(), 0u);
  EXPECT_EQ(joint->currentForce(), Vec3{});
  // Still within the frame: the next step already lets the box fall.
  steps(5);
  EXPECT_LT(box->velocity().y, -0.5f);
  EXPECT_TRUE(journal.empty());
}

TEST_F(PhysicsTest, JointToABodyKeepsTheirRelativePoseAndFollowsIt) {
  RigidBody& hold = dynamicBox({0, 0, 0}, {0.2f, 0.2f, 0.2f}, 1, "Hold");
  hold.setKinematic(true);
  RigidBody& hand = dynamicSphere({0.3f, 0.1f, 0}, 0.1f, 1, "Hand");
  auto& joint = hand.object().addComponent<FixedJoint>();
  joint.setConnectedBody(&hold);
  for (int i = 0; i < 50; ++i) {
    hold.setPosition({i * 0.01f, 0, 0});
    steps(1);
  }
  Vec3 rel = hand.position() - hold.position();
  EXPECT_NEAR(rel.x, 0.3f, 0.01f);
  EXPECT_NEAR(rel.y, 0.1f, 0.01f);
  // Reconnecting to nothing fixes it to the world where it is now.
  Vec3 here = hand.position();
  joint.setConnectedBody(nullptr);
  hold.setPosition({5, 5, 5});
  steps(20);
  EXPECT_NEAR(distance(hand.position(), here), 0, 0.01f);
}

// A hinge whose anchor is a metre from the body's centre: held level by the hinge, the body's
// weight acts on a lever about the anchor, although Bullet's own torque about the centre is
// nearly zero.
TEST_F(PhysicsTest, RagdollJointTorqueIsAboutItsAnchor) {
  RigidBody& beam = dynamicBox({0, 3, 0}, {2, 0.1f, 0.1f}, 2, "Beam");
  auto& hinge = beam.object().attach(std::make_unique<RagdollJoint>());
  hinge.kind = RagdollJoint::Kind::Hinge;
  hinge.anchor = {-1, 0, 0};
  hinge.axis = {1, 0, 0};  // free to roll about its length, held against drooping
  hinge.minAngle = -180;
  hinge.maxAngle = 180;
  beam.object().createComponent(hinge);
  steps(100);
  float w = 2 * kG;
  EXPECT_NEAR(hinge.currentForce().y, w, 0.02f * w);
  EXPECT_NEAR(hinge.currentTorque().z, w * 1, 0.03f * w);
  EXPECT_NEAR(beam.position().y, 3, 0.01f);
}

TEST_F(PhysicsTest, RagdollHingeKeepsItsAngleWithinTheLimits) {
  // A rod hanging off a fixed anchor; gravity swings it round the hinge until a limit stops it.
  struct Case {
    float minAngle, maxAngle;
  };
  for (Case k : {Case{-30, 30}, Case{-10, 60}, Case{0, 0}}) {
    SceneObject& o = object("Rod");
    o.transform().setPosition({0.5f, 2, static_cast<float>(k.maxAngle)});
    o.addComponent<BoxCollider>().setSize({1, 0.1f, 0.1f});
    RigidBody& rod = o.addComponent<RigidBody>();
    auto& hinge = o.attach(std::make_unique<RagdollJoint>());
    hinge.kind = RagdollJoint::Kind::Hinge;
    hinge.anchor = {-0.5f, 0, 0};
    hinge.axis = {0, 0, 1};
    hinge.minAngle = k.minAngle;
    hinge.maxAngle = k.maxAngle;
    o.createComponent(hinge);
    steps(200);
    // The rod falls clockwise, a negative angle about +z, until the lower limit stops it.
    float angle = std::atan2(rod.position().y - 2, rod.position().x) * kRadToDeg;
    EXPECT_NEAR(angle, k.minAngle, 3) << k.minAngle << ".." << k.maxAngle;
    o.destroy();
    frames(1);
  }
}

}  // namespace
}  // namespace hh::test
