// The 15-body climber hanging from four fixed grips: it comes to rest and stays at rest, its
// grips carry its weight, and the template file builds the same climber as the code.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/assets/loader.h"
#include "engine/support/climber.h"
#include "engine/support/physics_fixture.h"

namespace hh::test {
namespace {

// A step counts as still when the fastest body is below this; a speed equal to it counts as
// moving.
constexpr float kRest = 0.05f;  // m/s

// Call hang first: it fills c and grips, which the rest reads. steps is made public because the
// Pose functions drive the fixture from outside the class.
class HangingClimber : public PhysicsTest {
 public:
  using PhysicsTest::steps;
  // No step runs between the build and the last grip, so the climber is never simulated half held.
  void hang(Vec3 pelvis) {
    c = climber::build(world, pelvis);
    for (int limb = 0; limb < 4; ++limb)
      grips[limb] = grip(limb, pelvis + climber::gripOffset(limb));
  }
  // A hold as the grip-climbing mode has them: a kinematic body with a trigger volume.
  FixedJoint* grip(int limb, Vec3 at) {
    // Gripping again with the same limb adds another hold of the same name. The caller destroys
    // the old joint and stores the new one in grips.
    SceneObject& hold = object("Hold" + std::to_string(limb));
    hold.transform().setPosition(at);
    auto& volume = hold.addComponent<SphereCollider>();
    volume.setRadius(0.1f);
    // A trigger does not push, so the volume can overlap the hand or foot it holds.
    volume.setTrigger(true);
    RigidBody& rb = hold.addComponent<RigidBody>();
    // Being kinematic, the hold is not pulled down by the climber's weight.
    rb.setKinematic(true);
    auto& j = c.part(climber::kGripParts[limb]).object().addComponent<FixedJoint>();
    j.setBreakForce(2000);
    j.setBreakTorque(2000);
    j.setConnectedBody(&rb);
    return &j;
  }
  // Linear speed only; a body spinning in place counts as still.
  float fastest() const {
    float v = 0;
    for (RigidBody* b : c.bodies) v = std::max(v, b->velocity().length());
    return v;
  }

  climber::Climber c;
  // Indexed by limb. The scene owns the joints, so an entry dangles once its joint is destroyed,
  // until it is replaced.
  std::array<FixedJoint*, 4> grips{};
};

struct Pose {
  const char* name;
  // Changes the hanging climber; the settling clock starts after it.
  std::function<void(HangingClimber&)> change;
};
// GoogleTest finds this by argument-dependent lookup and prints the name instead of the struct's
// raw bytes.
void PrintTo(const Pose& p, std::ostream* os) {
  *os << p.name;
}

class ClimberSettles : public HangingClimber, public ::testing::WithParamInterface<Pose> {};

// With steps of 0.02 s, 150 steps are three seconds and 30000 are ten minutes.
TEST_P(ClimberSettles, WithinThreeSecondsAndStaysStillForTenMinutes) {
  hang({0, 2, 0});
  GetParam().change(*this);
  int lastFast = -1;
  float peakLate = 0;
  for (int i = 0; i < 30000; ++i) {
    steps(1);
    float v = fastest();
    // Keeps the last fast step, not the first slow one, so a swing pausing at its turning point
    // does not count as settled.
    if (v >= kRest) lastFast = i;
    if (i >= 150) peakLate = std::max(peakLate, v);
  }
  EXPECT_LT(lastFast, 150) << "still moving at step " << lastFast;
  EXPECT_LT(peakLate, kRest);
  // At rest the four grips carry the whole climber.
  float lift = 0, mass = 0;
  for (FixedJoint* g : grips) {
    // A grip that broke under load would no longer carry anything, so stop before reading its
    // force.
    ASSERT_TRUE(g->inSimulation());
    lift += g->currentForce().y;
  }
  for (RigidBody* b : c.bodies) mass += b->mass();
  // Sideways pulls may cancel between grips, so only the vertical sum is compared with the weight,
  // within 1%.
  EXPECT_NEAR(lift, mass * 9.81f, 0.01f * mass * 9.81f);
}

INSTANTIATE_TEST_SUITE_P(
    Poses, ClimberSettles,
    ::testing::Values(Pose{"as_built", [](HangingClimber&) {}},
                      // What a move does: the right hand is picked up, dragged 25 cm up and out as
                      // a kinematic body, fixed to a hold there and let go.
                      Pose{"after_a_move",
                           [](HangingClimber& s) {
                             s.steps(50);
                             RigidBody& hand = s.c.part(climber::kHandR);
                             // The old joint goes first, or it would still tie the hand to its
                             // hold while the hand is dragged away.
                             s.grips[1]->world().destroy(*s.grips[1]);
                             hand.setKinematic(true);
                             Vec3 p = hand.position();
                             for (int i = 0; i < 25; ++i) {
                               // 25 steps add up to 0.15 m out and 0.20 m up, a straight 0.25 m at
                               // 0.01 m a step.
                               p += Vec3{0.006f, 0.008f, 0};
                               hand.setPosition(p);
                               s.steps(1);
                             }
                             // The new grip is made while the hand is still kinematic, so the hand
                             // cannot drop before it is held.
                             s.grips[1] = s.grip(1, p);
                             hand.setKinematic(false);
                           }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HangingClimber, TemplateFileBuildsTheSameClimber) {
  auto t = assets::loadTemplate("scenes/examples/physics_climber");
  ASSERT_TRUE(t);
  SceneObject& root = assets::instantiate(world, *t);
  climber::Climber code =
      climber::build(world, {0, 0, 0}, layers::kDefault, climber::kGripLayer, "Code");
  // The bodies are paired by index, so the tree order in the file must match the order of
  // climber::Part.
  auto fromFile = root.getComponentsInChildren<RigidBody>();
  ASSERT_EQ(fromFile.size(), static_cast<size_t>(climber::kPartCount));
  for (int i = 0; i < climber::kPartCount; ++i) {
    RigidBody& a = *fromFile[i];
    RigidBody& b = code.part(static_cast<climber::Part>(i));
    SCOPED_TRACE(climber::partName(static_cast<climber::Part>(i)));
    EXPECT_EQ(a.object().name(), b.object().name());
    EXPECT_EQ(a.object().layer(), b.object().layer());
    // No step has run, and the comparisons are exact: the file must give the very same floats as
    // the code.
    EXPECT_EQ(a.position(), b.position());
    EXPECT_EQ(a.rotation(), b.rotation());
    EXPECT_EQ(a.mass(), b.mass());
    EXPECT_EQ(a.inertiaTensor(), b.inertiaTensor());
    EXPECT_EQ(a.angularDamping(), b.angularDamping());
    auto* boxA = a.object().getComponent<BoxCollider>();
    auto* sphereA = a.object().getComponent<SphereCollider>();
    auto* capA = a.object().getComponent<CapsuleCollider>();
    // The code-built part decides which collider is expected; one that is neither box nor sphere
    // must be a capsule.
    if (auto* box = b.object().getComponent<BoxCollider>()) {
      ASSERT_TRUE(boxA);
      EXPECT_EQ(boxA->size(), box->size());
    } else if (auto* sphere = b.object().getComponent<SphereCollider>()) {
      ASSERT_TRUE(sphereA);
      EXPECT_EQ(sphereA->radius(), sphere->radius());
    } else {
      auto* cap = b.object().getComponent<CapsuleCollider>();
      ASSERT_TRUE(cap && capA);
      EXPECT_EQ(capA->radius(), cap->radius());
      EXPECT_EQ(capA->height(), cap->height());
      EXPECT_EQ(capA->axis(), cap->axis());
    }
    auto* ja = a.object().getComponent<RagdollJoint>();
    auto* jb = b.object().getComponent<RagdollJoint>();
    // Either both parts have a joint or neither does; with none there is nothing more to compare.
    ASSERT_EQ(ja == nullptr, jb == nullptr);
    if (!ja) continue;
    EXPECT_TRUE(ja->inSimulation());
    // Compared by name, since each climber has its own objects.
    EXPECT_EQ(ja->connectedBody()->object().name(), jb->connectedBody()->object().name());
    EXPECT_EQ(ja->kind, jb->kind);
    EXPECT_EQ(ja->anchor, jb->anchor);
    EXPECT_EQ(ja->axis, jb->axis);
    EXPECT_EQ(ja->swing1, jb->swing1);
    EXPECT_EQ(ja->swing2, jb->swing2);
    EXPECT_EQ(ja->twist, jb->twist);
    EXPECT_EQ(ja->minAngle, jb->minAngle);
    EXPECT_EQ(ja->maxAngle, jb->maxAngle);
  }
}

}  // namespace
}  // namespace hh::test
