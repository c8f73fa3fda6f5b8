// Ray casts: layer masks, the closest hit, triggers, the shapes' surfaces, and which collider
// and body a hit names.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/support/physics_fixture.h"

namespace hh::test {
namespace {

constexpr int kLayerA = 10, kLayerB = 11, kLayerC = 12;

// Three boxes one behind the other on the ray's path, on layers A, B and C; their front faces
// are at z = 0.9, 1.9 and 2.9.
class RayThroughThree : public PhysicsTest {
 protected:
  // Box i is centred at z = 1 + i with a half size of 0.1, which puts its front face at 0.9 + i.
  void SetUp() override {
    const int layer[3] = {kLayerA, kLayerB, kLayerC};
    for (int i = 0; i < 3; ++i) {
      boxes[i] = &staticBox({0, 0, 1.0f + i}, {0.2f, 0.2f, 0.2f}, "Box" + std::to_string(i));
      boxes[i]->setLayer(layer[i]);
    }
  }
  SceneObject* boxes[3] = {};
  // The origin is zero and the direction has length one, so a hit's distance equals its point's z.
  const Ray ray{{0, 0, 0}, {0, 0, 1}};
};

struct MaskCase {
  const char* name;
  uint32_t mask;
  int hit;  // index of the box hit, or -1
};

// All cases cast the same ray through the same boxes; only the mask and the expected index differ.
class RayMask : public RayThroughThree, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(RayMask, HitsTheClosestColliderOnAMaskedLayer) {
  auto hit = physics->raycast(ray, 20, GetParam().mask);
  if (GetParam().hit < 0) {
    EXPECT_FALSE(hit);
    return;
  }
  // Must stop the test on a miss, since hit is dereferenced from here on.
  ASSERT_TRUE(hit);
  int i = GetParam().hit;
  EXPECT_EQ(hit->object, boxes[i]);
  EXPECT_EQ(hit->collider, boxes[i]->getComponent<BoxCollider>());
  // The boxes are bare colliders without a RigidBody, so there is no body to name.
  EXPECT_EQ(hit->body, nullptr);
  EXPECT_NEAR(hit->distance, 0.9f + i, 1e-4f);
  EXPECT_NEAR(hit->point.z, 0.9f + i, 1e-4f);
  // The normal points out of the front face, back towards the ray's origin.
  EXPECT_NEAR(hit->normal.z, -1, 1e-4f);
}

// In "b_and_c" the box on A stands in front but must neither be hit nor block the ray, and of the
// two left the nearer one wins. "only_c" passes through two boxes in the same way. "none_of_them"
// names a layer that no box is on, and "empty" names none at all.
INSTANTIATE_TEST_SUITE_P(
    Masks, RayMask,
    ::testing::Values(MaskCase{"all", physics::kAllLayers, 0},
                      MaskCase{"only_b", layers::bit(kLayerB), 1},
                      MaskCase{"b_and_c", layers::bit(kLayerB) | layers::bit(kLayerC), 1},
                      MaskCase{"only_c", layers::bit(kLayerC), 2},
                      MaskCase{"none_of_them", layers::bit(8), -1}, MaskCase{"empty", 0, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RayThroughThree, StopsAtItsLength) {
  // Ends 0.05 short of the first face at z = 0.9; the next ray ends 0.05 beyond it.
  EXPECT_FALSE(physics->raycast(ray, 0.85f, physics::kAllLayers));
  auto hit = physics->raycast(ray, 0.95f, physics::kAllLayers);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object, boxes[0]);
}

TEST_F(RayThroughThree, DefaultMaskSkipsTheIgnoreRaycastLayer) {
  // No step runs between this and the cast, so the query has to use the layer as it is now.
  // Leaving out the mask argument selects the default one.
  boxes[0]->setLayer(layers::kIgnoreRaycast);
  auto hit = physics->raycast(ray, 20);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object, boxes[1]);
}

TEST_F(RayThroughThree, HitsTriggersUnlessAskedNotTo) {
  boxes[0]->getComponent<BoxCollider>()->setTrigger(true);
  auto hit = physics->raycast(ray, 20, physics::kAllLayers);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object, boxes[0]);
  // The last argument leaves triggers out, so the ray goes on through the first box to the second.
  hit = physics->raycast(ray, 20, physics::kAllLayers, false);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object, boxes[1]);
}

TEST_F(RayThroughThree, FollowsABodyMovedBetweenSteps) {
  // The box already has its collider, which from now on counts as part of this body: the second
  // cast below expects the hit to name it.
  RigidBody& rb = boxes[0]->addComponent<RigidBody>();
  rb.setKinematic(true);
  // No step follows. The old place must be empty at once, so the ray reaches box 1, and the box
  // must be found at x = 5.
  rb.setPosition({5, 0, 1});
  auto hit = physics->raycast(ray, 20, physics::kAllLayers);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object, boxes[1]);
  hit = physics->raycast({{5, 0, 0}, {0, 0, 1}}, 20, physics::kAllLayers);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->body, &rb);
}

// Each shape's surface is where its size, centre and the object's scale put it.
struct ShapeCase {
  const char* name;
  // Adds the collider under test; it runs after the object's scale has been set.
  std::function<void(SceneObject&)> add;
  Vec3 scale;
  float top;  // expected height of the surface under a ray cast straight down at x = z = 0
};

class RayOnShapes : public PhysicsTest, public ::testing::WithParamInterface<ShapeCase> {};

// The ray starts at y = 10 and is 20 long, so it covers y from 10 down to -10, and the first
// surface it meets is the top one.
TEST_P(RayOnShapes, HitTheSurface) {
  SceneObject& o = object("Shape");
  o.transform().setLocalScale(GetParam().scale);
  GetParam().add(o);
  auto hit = physics->raycast({{0, 10, 0}, {0, -1, 0}}, 20, physics::kAllLayers);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object, &o);
  EXPECT_NEAR(hit->point.y, GetParam().top, 1e-3f);
  EXPECT_NEAR(hit->normal.y, 1, 1e-3f);
}

// Worked heights: "box" is half of its height 2, so 1. "sphere_scaled" has radius 0.5 and scale
// (2, 1, 1) and still reaches 1 in y, so the largest scale factor applies in all directions and
// the shape stays a sphere.
INSTANTIATE_TEST_SUITE_P(
    Shapes, RayOnShapes,
    ::testing::Values(ShapeCase{"box",
                                [](SceneObject& o) {
                                  o.addComponent<BoxCollider>().setSize({1, 2, 1});
                                },
                                {1, 1, 1},
                                1},
                      ShapeCase{"box_scaled_with_centre",
                                [](SceneObject& o) {
                                  // The scale applies to the centre as well as the size: (centre 1
                                  // + half height 1) * 3 = 6.
                                  auto& b = o.addComponent<BoxCollider>();
                                  b.setSize({1, 2, 1});
                                  b.setCenter({0, 1, 0});
                                },
                                {1, 3, 1},
                                6},
                      ShapeCase{
                          "sphere_scaled",
                          [](SceneObject& o) { o.addComponent<SphereCollider>().setRadius(0.5f); },
                          {2, 1, 1},
                          1},
                      ShapeCase{"capsule_upright",
                                [](SceneObject& o) {
                                  // The height includes the round ends: 2 / 2 = 1, not 1 + 0.25.
                                  auto& c = o.addComponent<CapsuleCollider>();
                                  c.setRadius(0.25f);
                                  c.setHeight(2);
                                },
                                {1, 1, 1},
                                1},
                      ShapeCase{"capsule_along_x",
                                [](SceneObject& o) {
                                  auto& c = o.addComponent<CapsuleCollider>();
                                  c.setRadius(0.25f);
                                  c.setHeight(2);
                                  // Lying on its side, the capsule reaches only its radius above
                                  // the centre, hence 0.25.
                                  c.setAxis(CapsuleCollider::Axis::X);
                                },
                                {1, 1, 1},
                                0.25f},
                      ShapeCase{"mesh_quad",
                                [](SceneObject& o) {
                                  // The quad lies at y = 0.5 and the y scale of 2 lifts it to 1.
                                  // Its triangles are wound so that the right-hand rule gives +y,
                                  // in line with the upward normal the test expects.
                                  o.addComponent<MeshCollider>().setMesh(
                                      {{-1, 0.5f, -1}, {1, 0.5f, -1}, {1, 0.5f, 1}, {-1, 0.5f, 1}},
                                      {0, 2, 1, 0, 3, 2});
                                },
                                {1, 2, 1},
                                1}),
    [](const auto& info) { return std::string(info.param.name); });

// The root has the RigidBody but no collider; the two spheres belong to its children. A hit must
// name the child as object and the root's body as body.
TEST_F(PhysicsTest, AHitOnABodysChildColliderNamesThatColliderAndTheBody) {
  SceneObject& root = object("Body");
  root.transform().setPosition({0, 0, 5});
  RigidBody& rb = root.addComponent<RigidBody>();
  rb.setKinematic(true);
  SceneObject* parts[2];
  for (int i = 0; i < 2; ++i) {
    parts[i] = &object("Part" + std::to_string(i));
    parts[i]->transform().setParent(&root.transform(), false);
    // The parts are 2 m apart with radius 0.5, so a ray at x = 0 or x = 2 can meet only one of
    // them.
    parts[i]->transform().setLocalPosition({i * 2.0f, 0, 0});
    parts[i]->setLayer(i == 0 ? kLayerA : kLayerB);
    parts[i]->addComponent<SphereCollider>().setRadius(0.5f);
  }
  for (int i = 0; i < 2; ++i) {
    auto hit = physics->raycast({{i * 2.0f, 0, 0}, {0, 0, 1}}, 20, physics::kAllLayers);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object, parts[i]);
    EXPECT_EQ(hit->body, &rb);
    // The centre is at z = 5 and the radius is 0.5, so the near side is at 4.5.
    EXPECT_NEAR(hit->distance, 4.5f, 1e-3f);
  }
  // Each child answers to its own layer.
  EXPECT_FALSE(physics->raycast({{0, 0, 0}, {0, 0, 1}}, 20, layers::bit(kLayerB)));
  // The same mask missed at x = 0, where the sphere is on layer A; here it finds the one on B,
  // though both share one body.
  EXPECT_TRUE(physics->raycast({{2, 0, 0}, {0, 0, 1}}, 20, layers::bit(kLayerB)));
}

// Mesh colliders must hold up moving bodies too, not only answer rays.
TEST_F(PhysicsTest, ABallRollsOffAMeshRamp) {
  SceneObject& ramp = object("Ramp");
  // Turns the quad about z so that its +x end is the lower one.
  ramp.transform().setRotation(Quat::euler(0, 0, -20));
  ramp.addComponent<MeshCollider>().setMesh({{-5, 0, -2}, {5, 0, -2}, {5, 0, 2}, {-5, 0, 2}},
                                            {0, 2, 1, 0, 3, 2});
  RigidBody& ball = dynamicSphere({0, 1, 0}, 0.25f);
  steps(100);
  // Resting on or rolling down the slope, never through it.
  Vec3 p = ball.position();
  // Height of the slope under the ball's centre: at x = 2 it is -2 * tan(20°), about -0.73.
  float surface = -p.x * std::tan(20 * kDegToRad);
  EXPECT_GT(p.y, surface);
  // The ball was dropped at x = 0 and gravity has no x part, so only the slope can have pushed it
  // this far.
  EXPECT_GT(p.x, 0.5f);
}

}  // namespace
}  // namespace hh::test
