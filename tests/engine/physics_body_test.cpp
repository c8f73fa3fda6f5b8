// Rigid bodies: impulses and forces, kinematic moves, placement, the pose write-back,
// collider pick-up and determinism. In this file:
//   ImpulseAndForce                          velocity after an impulse and a one-step force
//   Gravity*, KinematicBody*, Switching*     gravity; kinematic bodies push and are not pushed;
//   AKinematicBodyLeftAtRest*                a resting one's velocity after rests and moves
//   SetPosition*, TransformChangedByCode*    teleports, and Transform edits reaching the body
//   BodiesWriteTheirWorldPose*, AStillBody*  the pose written back into the object tree
//   ColliderPickUp, RemovedBody*             collider and body in either order; a body removed
//   poseHash, buildPile, PhysicsDeterminism  bit-identical poses from the same inputs
//   EachSceneLoadStartsTheSameSimulation     and after each scene load
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "engine/support/physics_fixture.h"

namespace hh::test {
namespace {

constexpr float kDt = 0.02f;
constexpr float kG = 9.81f;

using BodyTest = PhysicsTest;

struct Push {
  const char* name;
  float mass;
  bool gravity;
  Vec3 impulse;
  Vec3 force;
};

class ImpulseAndForce : public PhysicsTest, public ::testing::WithParamInterface<Push> {};

TEST_P(ImpulseAndForce, ChangeVelocityByTheFormulas) {
  const Push& p = GetParam();
  RigidBody& rb = dynamicSphere({0, 10, 0}, 0.5f, p.mass);
  rb.setUseGravity(p.gravity);
  rb.setAngularDamping(0);
  Vec3 g = p.gravity ? Vec3{0, -kG, 0} : Vec3{};

  rb.addImpulse(p.impulse);
  Vec3 v0 = p.impulse / p.mass;
  EXPECT_NEAR(rb.velocity().x, v0.x, 1e-5f);
  EXPECT_NEAR(rb.velocity().y, v0.y, 1e-5f);
  EXPECT_NEAR(rb.velocity().z, v0.z, 1e-5f);

  rb.addForce(p.force);
  steps(1);
  Vec3 v1 = v0 + (p.force / p.mass + g) * kDt;
  EXPECT_NEAR(rb.velocity().x, v1.x, 1e-4f);
  EXPECT_NEAR(rb.velocity().y, v1.y, 1e-4f);
  EXPECT_NEAR(rb.velocity().z, v1.z, 1e-4f);

  // The force is spent: the next step only adds gravity.
  steps(1);
  Vec3 v2 = v1 + g * kDt;
  EXPECT_NEAR(rb.velocity().x, v2.x, 1e-4f);
  EXPECT_NEAR(rb.velocity().y, v2.y, 1e-4f);
  EXPECT_NEAR(rb.velocity().z, v2.z, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Pushes, ImpulseAndForce,
    ::testing::Values(Push{"light_up", 0.5f, true, {0, 5, 0}, {0, 20, 0}},
                      Push{"heavy_sideways", 8, true, {12, 0, -4}, {-40, 0, 16}},
                      Push{"weightless", 2, false, {1, 2, 3}, {10, -10, 5}},
                      Push{"force_only", 3, false, {}, {0, 0, 30}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BodyTest, GravityIsEarthsAndOffForKinematicBodies) {
  RigidBody& falling = dynamicSphere({0, 10, 0});
  RigidBody& held = dynamicSphere({3, 10, 0});
  held.setKinematic(true);
  steps(50);
  // One second of semi-implicit Euler from rest: v = g t, y = y0 - g dt^2 n(n+1)/2.
  EXPECT_NEAR(falling.velocity().y, -kG, 1e-3f);
  EXPECT_NEAR(falling.position().y, 10 - kG * kDt * kDt * 50 * 51 / 2, 1e-3f);
  EXPECT_EQ(held.position(), (Vec3{3, 10, 0}));
}

TEST_F(BodyTest, KinematicBodyPushesADynamicOneAndIsNotPushedBack) {
  physics->setGravity({});
  RigidBody& ball = dynamicSphere({1.2f, 0, 0}, 0.5f, 1);
  RigidBody& pusher = dynamicBox({0, 0, 0}, {1, 1, 1}, 1, "Pusher");
  pusher.setKinematic(true);
  Vec3 at{};
  for (int i = 0; i < 40; ++i) {
    at.x += 0.05f;
    pusher.setPosition(at);
    steps(1);
  }
  EXPECT_FLOAT_EQ(pusher.position().x, at.x);
  EXPECT_EQ(pusher.position().y, 0);
  // The ball was ahead of the box the whole way and moves at least as fast.
  EXPECT_GT(ball.position().x, at.x + 0.5f + 0.5f - 0.05f);
  EXPECT_GT(ball.velocity().x, 2.0f);
}

// A kinematic body left alone drops out of Bullet's per-step work; its velocity must still
// read as Bullet would compute it: 0 once it rests, the move's own the step after a move, by
// either way of moving it.
TEST_F(BodyTest, AKinematicBodyLeftAtRestAndMovedAgainKeepsItsVelocity) {
  physics->setGravity({});
  RigidBody& pusher = dynamicBox({0, 0, 0}, {1, 1, 1}, 1, "Pusher");
  pusher.setKinematic(true);
  RigidBody& ball = dynamicSphere({1.2f, 0, 0}, 0.5f, 1);
  const std::function<void(float)> moves[] = {[&](float x) {
                                                pusher.setPosition({x, 0, 0});
                                              },
                                              [&](float x) {
                                                pusher.object().transform().setPosition({x, 0, 0});
                                              }};
  float x = 0;
  for (const auto& moveTo : moves) {
    steps(10);
    EXPECT_EQ(pusher.velocity(), Vec3{}) << "at rest";
    moveTo(x += 0.05f);
    steps(1);
    EXPECT_NEAR(pusher.velocity().x, 2.5f, 1e-3f) << "0.05 m in one 0.02 s step";
    moveTo(x += 0.05f);
    steps(1);
    EXPECT_NEAR(pusher.velocity().x, 2.5f, 1e-3f);
    steps(1);
    EXPECT_EQ(pusher.velocity(), Vec3{}) << "the step after the last move";
  }
  // It still pushes after its rests.
  for (int i = 0; i < 30; ++i) {
    pusher.setPosition({x += 0.05f, 0, 0});
    steps(1);
  }
  EXPECT_GT(ball.position().x, x + 1.0f - 0.05f);
}

// A resting kinematic body is skipped until its pose is touched, its parent's included.
TEST_F(BodyTest, AKinematicBodyAtRestFollowsItsParentWhenTheParentMoves) {
  physics->setGravity({});
  SceneObject& wall = world.createObject("Wall");
  RigidBody& hold = dynamicBox({0, 1, 0}, {0.2f, 0.2f, 0.2f}, 1, "Hold");
  hold.setKinematic(true);
  hold.object().transform().setParent(&wall.transform());
  steps(10);
  wall.transform().setPosition({0, 3, 0});
  steps(1);
  EXPECT_FLOAT_EQ(hold.position().y, 4);
  wall.transform().setLocalEulerAngles({0, 0, 90});
  steps(1);
  EXPECT_NEAR(hold.position().x, -1, 1e-5f);
  EXPECT_NEAR(hold.position().y, 3, 1e-5f);
}

TEST_F(BodyTest, SwitchingKinematicKeepsTheBodyInTheWorld) {
  RigidBody& rb = dynamicSphere({0, 5, 0});
  steps(10);
  rb.setKinematic(true);
  EXPECT_EQ(physics->bodyCount(), 1u);
  EXPECT_EQ(rb.velocity(), Vec3{});
  Vec3 held = rb.position();
  steps(10);
  EXPECT_EQ(rb.position(), held);
  rb.setKinematic(false);
  steps(10);
  EXPECT_EQ(physics->bodyCount(), 1u);
  EXPECT_LT(rb.position().y, held.y - 0.1f);
}

TEST_F(BodyTest, SetPositionTeleportsADynamicBodyKeepingItsVelocity) {
  physics->setGravity({});
  RigidBody& rb = dynamicSphere({0, 0, 0});
  rb.setVelocity({1, 0, 0});
  steps(5);
  rb.setPosition({10, 0, 0});
  rb.setRotation(Quat::euler(0, 90, 0));
  EXPECT_EQ(rb.position(), (Vec3{10, 0, 0}));
  steps(1);
  EXPECT_NEAR(rb.position().x, 10 + kDt, 1e-5f);
  EXPECT_NEAR(rb.velocity().x, 1, 1e-5f);
  EXPECT_NEAR(rb.object().transform().eulerAngles().y, 90, 1e-3f);
}

TEST_F(BodyTest, TransformChangedByCodeMovesTheBodyBeforeTheNextStep) {
  physics->setGravity({});
  RigidBody& rb = dynamicSphere({0, 0, 0});
  steps(1);
  rb.object().transform().setPosition({4, 5, 6});
  steps(1);
  EXPECT_EQ(rb.position(), (Vec3{4, 5, 6}));
  // A rotation set on the Transform alone leaves a position set on the body in place.
  rb.setPosition({1, 1, 1});
  rb.object().transform().setLocalRotation(Quat::euler(0, 0, 45));
  steps(1);
  EXPECT_EQ(rb.position(), (Vec3{1, 1, 1}));
  EXPECT_NEAR(rb.rotation().eulerAngles().z, 45, 1e-3f);
}

TEST_F(BodyTest, BodiesWriteTheirWorldPoseIntoTheObjectTree) {
  SceneObject& root = object("Root");
  root.transform().setPosition({5, 0, 0});
  root.transform().setRotation(Quat::euler(0, 0, 30));
  SceneObject& parent = object("Parent");
  parent.transform().setParent(&root.transform(), false);
  parent.transform().setLocalPosition({0, 4, 0});
  parent.addComponent<SphereCollider>();
  RigidBody& parentBody = parent.addComponent<RigidBody>();
  parentBody.setUseGravity(false);
  SceneObject& child = object("Child");
  child.transform().setParent(&parent.transform(), false);
  child.transform().setLocalPosition({2, 0, 0});
  child.addComponent<SphereCollider>();
  RigidBody& childBody = child.addComponent<RigidBody>();
  Vec3 rootPos = root.transform().position();
  Vec3 childStart = child.transform().position();
  parentBody.setVelocity({1, 0, 0});

  steps(25);
  // Each object shows its own body's world pose; the root without a body stays.
  EXPECT_EQ(root.transform().position(), rootPos);
  Vec3 p = parent.transform().position(), c = child.transform().position();
  EXPECT_NEAR(p.x, parentBody.position().x, 1e-4f);
  EXPECT_NEAR(p.y, parentBody.position().y, 1e-4f);
  EXPECT_NEAR(c.x, childBody.position().x, 1e-4f);
  EXPECT_NEAR(c.y, childBody.position().y, 1e-4f);
  // The parent moved right, yet the child only fell.
  EXPECT_NEAR(c.x, childStart.x, 1e-3f);
  EXPECT_LT(c.y, childStart.y - 1);
}

// A body that stands still keeps its place in the object tree even when the body above it
// moves (and so drags its Transform along until the write-back puts it back).
TEST_F(BodyTest, AStillBodyUnderAMovingOneKeepsItsPlace) {
  SceneObject& parent = object("Parent");
  parent.addComponent<SphereCollider>();
  RigidBody& parentBody = parent.addComponent<RigidBody>();
  parentBody.setUseGravity(false);
  SceneObject& child = object("Child");
  child.transform().setParent(&parent.transform(), false);
  child.transform().setLocalPosition({3, 0, 0});
  child.addComponent<SphereCollider>();
  child.addComponent<RigidBody>().setKinematic(true);
  steps(2);
  Vec3 still = child.transform().position();
  parentBody.setVelocity({0, 2, 0});
  steps(25);
  EXPECT_GT(parent.transform().position().y, 0.9f);
  Vec3 c = child.transform().position();
  EXPECT_NEAR(c.x, still.x, 1e-5f);
  EXPECT_NEAR(c.y, still.y, 1e-5f);
  EXPECT_NEAR(c.z, still.z, 1e-5f);
}

// A collider joins the body whichever of the two was added first.
struct Order {
  const char* name;
  bool colliderFirst;
  bool onChild;
};

class ColliderPickUp : public PhysicsTest, public ::testing::WithParamInterface<Order> {};

TEST_P(ColliderPickUp, BodyRestsOnTheGround) {
  staticBox({0, -0.5f, 0}, {10, 1, 10}, "Ground");
  SceneObject& o = object("Crate");
  o.transform().setPosition({0, 2, 0});
  SceneObject* shapeOwner = &o;
  if (GetParam().onChild) {
    shapeOwner = &object("Shape");
    shapeOwner->transform().setParent(&o.transform(), false);
    shapeOwner->transform().setLocalPosition({0, -0.5f, 0});
  }
  RigidBody* rb = nullptr;
  if (!GetParam().colliderFirst) rb = &o.addComponent<RigidBody>();
  auto& box = shapeOwner->addComponent<BoxCollider>();
  if (GetParam().colliderFirst) rb = &o.addComponent<RigidBody>();
  EXPECT_EQ(box.attachedRigidBody(), rb);
  steps(150);
  float bottom = GetParam().onChild ? -1.0f : -0.5f;
  EXPECT_NEAR(rb->position().y + bottom, 0, 0.02f);
  EXPECT_LT(rb->velocity().length(), 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Orders, ColliderPickUp,
                         ::testing::Values(Order{"body_then_collider", false, false},
                                           Order{"collider_then_body", true, false},
                                           Order{"child_collider_later", false, true},
                                           Order{"child_collider_first", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BodyTest, RemovedBodyLeavesItsColliderStatic) {
  RigidBody& rb = dynamicBox({0, 3, 0}, {1, 1, 1});
  auto* box = rb.object().getComponent<BoxCollider>();
  steps(10);
  world.destroy(rb);
  EXPECT_EQ(box->attachedRigidBody(), nullptr);
  EXPECT_EQ(physics->bodyCount(), 0u);
  Vec3 left = rb.object().transform().position();
  // A falling ball now lands on the box where the body left it.
  RigidBody& ball = dynamicSphere({0, left.y + 3, 0}, 0.25f);
  frames(150);
  EXPECT_NEAR(ball.position().y, left.y + 0.5f + 0.25f, 0.02f);
}

// Bit patterns of every body's pose, folded together.
uint64_t poseHash(const World& w) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&](float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    h = (h ^ bits) * 1099511628211ull;
  };
  for (RigidBody* rb : w.findAll<RigidBody>()) {
    Vec3 p = rb->position();
    Quat q = rb->rotation();
    for (float f : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) mix(f);
  }
  return h;
}

// A pile of boxes and balls tumbling onto a ramp, two of them chained by joints.
void buildPile(World& w, float nudge) {
  SceneObject& ground = w.createObject("Ground");
  ground.transform().setPosition({0, -0.5f, 0});
  ground.transform().setRotation(Quat::euler(0, 0, 8));
  ground.addComponent<BoxCollider>().setSize({20, 1, 20});
  RigidBody* last = nullptr;
  for (int i = 0; i < 24; ++i) {
    SceneObject& o = w.createObject("Piece" + std::to_string(i));
    o.transform().setPosition(
        {(i % 4) * 0.6f - 0.9f + (i == 7 ? nudge : 0), 1.0f + i * 0.55f, (i % 3) * 0.5f - 0.5f});
    o.transform().setRotation(Quat::euler(i * 7.0f, i * 13.0f, 0));
    if (i % 2)
      o.addComponent<BoxCollider>().setSize({0.5f, 0.4f, 0.3f});
    else
      o.addComponent<SphereCollider>().setRadius(0.25f);
    RigidBody& rb = o.addComponent<RigidBody>();
    rb.setMass(1 + i % 3);
    if (i >= 20 && last) o.addComponent<FixedJoint>().setConnectedBody(last);
    last = &rb;
  }
}

uint64_t runPile(float nudge, int n) {
  World w;
  w.addSystem(std::make_unique<PhysicsWorld>());
  buildPile(w, nudge);
  physicsFrames(w, n);
  return poseHash(w);
}

TEST(PhysicsDeterminism, SameInputsGiveBitIdenticalPosesAfter1000Steps) {
  log::setEcho(false);
  uint64_t a = runPile(0, 1000), b = runPile(0, 1000);
  EXPECT_EQ(a, b);
  // The hash sees the state: a change of one micrometre shows.
  EXPECT_NE(runPile(1e-6f, 1000), a);
  log::setEcho(true);
}

TEST_F(BodyTest, EachSceneLoadStartsTheSameSimulation) {
  // A kept object rides along across the loads.
  SceneObject& kept = object("Kept");
  kept.addComponent<SphereCollider>();
  kept.addComponent<RigidBody>().setKinematic(true);
  kept.keepAcrossLoads();
  world.scenes().setBuildList({"pile"});
  world.scenes().builder = [](World& w, const std::string&) { buildPile(w, 0); };
  std::vector<uint64_t> hashes;
  for (int load = 0; load < 2; ++load) {
    world.loadSceneNow("pile");
    steps(300);
    hashes.push_back(poseHash(world));
  }
  EXPECT_EQ(hashes[0], hashes[1]);
  EXPECT_EQ(physics->bodyCount(), 25u);
}

}  // namespace
}  // namespace hh::test
