// A fixed scene, stepped a fixed number of times, hashes its bodies' poses to a stored value:
// an unintended change anywhere in the physics (solver, contacts, joints, filters, write-back)
// shows here at once. After an intended change, print the new hash and store it in a new row
// with the next physics version.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <vector>

#include "engine/physics/physics_version.h"
#include "engine/support/physics_fixture.h"

namespace hh::test {
namespace {

constexpr int kSteps = 240;
// The hash of kSteps steps of the scene below, one row per physics version: a change that
// moves it adds a row and bumps hh::physics::kVersion, so a climb of another version is known
// to play differently.
struct StoredHash {
  int physicsVersion;
  uint64_t hash;
};
constexpr StoredHash kStoredHashes[] = {
    {1, 0xec6e388cf36ce97dull},  // the one maths and Bullet from Debian's source
};
constexpr StoredHash kStored = kStoredHashes[std::size(kStoredHashes) - 1];

// FNV-1a over the bits of the floats, so that a one-ulp change shows.
class PoseHash {
 public:
  void add(float f) {
    uint32_t bits = std::bit_cast<uint32_t>(f);
    for (int i = 0; i < 4; ++i) {
      value_ ^= (bits >> (8 * i)) & 0xffu;
      value_ *= 0x100000001b3ull;
    }
  }
  void add(Vec3 v) {
    add(v.x);
    add(v.y);
    add(v.z);
  }
  void add(Quat q) {
    add(Vec3{q.x, q.y, q.z});
    add(q.w);
  }
  uint64_t value() const { return value_; }

 private:
  uint64_t value_ = 0xcbf29ce484222325ull;
};

// Something of every kind the game leans on: a pyramid on the ground, balls rolling down a
// ramp into it, a capsule tumbling, a chain of cone and hinge joints hung from a kinematic
// anchor that sways, a fixed joint that breaks under its load, a trigger in the way, and a
// layer pair that does not collide.
class DeterminismScene : public PhysicsTest {
 protected:
  static constexpr int kGhostLayer = 20, kGroundLayer = 21;

  void build() {
    object("Breaker").addComponent<BreakOverloaded>();
    physics->setLayerCollision(kGhostLayer, kGroundLayer, false);
    staticBox({0, -0.5f, 0}, {30, 1, 30}, "Ground").setLayer(kGroundLayer);
    SceneObject& ramp = staticBox({-4, 1, 0}, {4, 0.2f, 2}, "Ramp");
    ramp.transform().setRotation(Quat::euler(0, 0, -20));

    for (int row = 0; row < 3; ++row)
      for (int i = 0; i < 3 - row; ++i)
        bodies.push_back(
            &dynamicBox({1.5f + 0.52f * static_cast<float>(i) + 0.26f * static_cast<float>(row),
                         0.25f + 0.5f * static_cast<float>(row), 0},
                        {0.5f, 0.5f, 0.5f}, 1, "Crate"));
    for (int i = 0; i < 3; ++i)
      bodies.push_back(&dynamicSphere(
          {-5.2f + 0.45f * static_cast<float>(i), 2.6f + 0.3f * static_cast<float>(i), 0}, 0.2f,
          0.5f, "Ball"));

    SceneObject& pill = object("Pill");
    pill.transform().setPosition({0, 3, 0.4f});
    pill.transform().setRotation(Quat::euler(30, 0, 60));
    auto& capsule = pill.addComponent<CapsuleCollider>();
    capsule.setRadius(0.15f);
    capsule.setHeight(0.8f);
    bodies.push_back(&pill.addComponent<RigidBody>());

    RigidBody& ghost = dynamicSphere({2, 2, 1}, 0.3f, 1, "Ghost");
    ghost.object().setLayer(kGhostLayer);
    bodies.push_back(&ghost);

    SceneObject& gate = object("Gate");
    gate.transform().setPosition({1.5f, 0.5f, 0});
    auto& volume = gate.addComponent<BoxCollider>();
    volume.setSize({0.4f, 1, 2});
    volume.setTrigger(true);

    buildChain();
  }

  // Anchor -> fixed -> link 1 -> cone -> link 2 -> hinge -> link 3 -> weak fixed -> weight.
  void buildChain() {
    anchor = &dynamicBox({5, 4, 0}, {0.2f, 0.2f, 0.2f}, 1, "Anchor");
    anchor->setKinematic(true);
    RigidBody* above = anchor;
    for (int i = 0; i < 3; ++i) {
      SceneObject& link = object("Link");
      link.transform().setPosition({5, 3.6f - 0.5f * static_cast<float>(i), 0});
      auto& shape = link.addComponent<CapsuleCollider>();
      shape.setRadius(0.06f);
      shape.setHeight(0.45f);
      RigidBody& rb = link.addComponent<RigidBody>();
      rb.setMass(1.5f);
      if (i == 0) {
        link.addComponent<FixedJoint>().setConnectedBody(above);
      } else {
        auto& joint = link.addComponent<RagdollJoint>();
        joint.kind = i == 1 ? RagdollJoint::Kind::Cone : RagdollJoint::Kind::Hinge;
        joint.anchor = {0, 0.25f, 0};
        joint.axis = i == 1 ? Vec3{0, 1, 0} : Vec3{0, 0, 1};
        joint.setConnectedBody(above);
      }
      bodies.push_back(&rb);
      above = &rb;
    }
    RigidBody& weight = dynamicBox({5, 2.2f, 0}, {0.3f, 0.3f, 0.3f}, 6, "Weight");
    weak = &weight.object().addComponent<FixedJoint>();
    weak->setBreakForce(150);
    weak->setConnectedBody(above);
    bodies.push_back(&weight);
  }

  uint64_t run() {
    build();
    for (int i = 0; i < kSteps; ++i) {
      anchor->setPosition({5 + 0.01f * static_cast<float>(i % 60), 4, 0});
      steps(1);
    }
    PoseHash h;
    for (RigidBody* b : bodies) {
      h.add(b->position());
      h.add(b->rotation());
    }
    h.add(static_cast<float>(physics->jointCount()));
    return h.value();
  }

  std::vector<RigidBody*> bodies;
  RigidBody* anchor = nullptr;
  Ref<FixedJoint> weak;  // gone at the end of the frame it breaks in
};

TEST_F(DeterminismScene, StepsToTheStoredHash) {
  uint64_t hash = run();
  // The scene must do what it is there for, or the hash guards less than it seems to.
  EXPECT_FALSE(weak) << "the weak joint broke";
  EXPECT_LT(bodies.back()->position().y, 1) << "and the weight fell";
  EXPECT_EQ(physics->jointCount(), 3u);
  std::printf("pose hash after %d steps: 0x%016llx\n", kSteps,
              static_cast<unsigned long long>(hash));
  EXPECT_EQ(hash, kStored.hash) << "the physics moved: bump hh::physics::kVersion and add a row";
  EXPECT_EQ(kStored.physicsVersion, physics::kVersion) << "the last row is this version's";
}

// A second world in the same process steps to the same hash: nothing carries over between
// worlds (the layer matrix, the solver's warm start, the order of pairs).
TEST(Determinism, AFreshWorldRepeatsTheHash) {
  struct Once : DeterminismScene {
    void TestBody() override {}
    using DeterminismScene::run;
  };
  uint64_t first = Once().run();
  uint64_t second = Once().run();
  EXPECT_EQ(first, second);
}

}  // namespace
}  // namespace hh::test
