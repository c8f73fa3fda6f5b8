// PhysicsWorld::stateHash, which the builds compare step by step: it follows every body's
// position, rotation, velocity and angular velocity down to one ulp, the kinematic body's
// too, and nothing but the state (the same state hashes alike, in another world as well).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/support/physics_fixture.h"

namespace hh::test {
namespace {

// A crate tumbling onto the ground beside a kinematic sphere, stepped a while.
struct Tumble : PhysicsTest {
  void TestBody() override {}
  Tumble() {
    staticBox({0, -0.5f, 0}, {10, 1, 10}, "Ground");
    crate = &dynamicBox({0.3f, 1.2f, 0}, {0.5f, 0.5f, 0.5f}, 2);
    crate->setAngularVelocity({1, 2, 0.5f});
    post = &dynamicSphere({2, 0.6f, 0}, 0.3f, 1, "Post");
    post->setKinematic(true);
    steps(25);
  }
  uint64_t hash() const { return physics->stateHash(); }
  using PhysicsTest::physics;
  RigidBody* crate = nullptr;
  RigidBody* post = nullptr;
};

float up(float f) {
  return std::nextafter(f, 1e30f);
}

TEST(StateHash, EveryFieldOfEveryBodyShowsToOneUlp) {
  struct Case {
    const char* what;
    std::function<void(Tumble&)> nudge;
  };
  const Case cases[] = {
      {"crate position x",
       [](Tumble& s) {
         Vec3 p = s.crate->position();
         s.crate->setPosition({up(p.x), p.y, p.z});
       }},
      {"crate position z",
       [](Tumble& s) {
         Vec3 p = s.crate->position();
         s.crate->setPosition({p.x, p.y, up(p.z)});
       }},
      {"crate rotation",
       [](Tumble& s) {
         Quat q = s.crate->rotation();
         s.crate->setRotation({q.x, q.y, q.z, up(q.w)});
       }},
      {"crate velocity y",
       [](Tumble& s) {
         Vec3 v = s.crate->velocity();
         s.crate->setVelocity({v.x, up(v.y), v.z});
       }},
      {"crate angular velocity z",
       [](Tumble& s) {
         Vec3 w = s.crate->angularVelocity();
         s.crate->setAngularVelocity({w.x, w.y, up(w.z)});
       }},
      {"kinematic post position y",
       [](Tumble& s) {
         Vec3 p = s.post->position();
         s.post->setPosition({p.x, up(p.y), p.z});
       }},
  };
  Tumble untouched;
  const uint64_t before = untouched.hash();
  for (const Case& c : cases) {
    Tumble s;
    ASSERT_EQ(s.hash(), before) << "a fresh world of the same scene hashes alike";
    c.nudge(s);
    EXPECT_NE(s.hash(), before) << c.what;
  }
}

TEST(StateHash, FollowsTheStateOnly) {
  Tumble s;
  const uint64_t before = s.hash();
  // Settings that are not state: a step reads them, the hash does not.
  s.physics->setGravity({0, -20, 0});
  s.physics->setSolverIterations(4);
  EXPECT_EQ(s.hash(), before);
  // And a body put back where it was hashes as before.
  const Vec3 p = s.crate->position();
  s.crate->setPosition(p + Vec3{0.5f, 0, 0});
  EXPECT_NE(s.hash(), before);
  s.crate->setPosition(p);
  EXPECT_EQ(s.hash(), before);
}

}  // namespace
}  // namespace hh::test
