#include "jump_play/wall_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/platform/log.h"
#include "engine/platform/random.h"
#include "engine/render/mesh_renderer.h"
#include "engine/support/world_fixture.h"
#include "jump_play/random_wall.h"

namespace handhold {
namespace {

using hh::Vec3;

class WallBuilderTest : public ::testing::Test {
 protected:
  WallBuilderTest() { physics = &world.addSystem(std::make_unique<hh::PhysicsWorld>()); }

  // The wall object as a scene file makes it: fields first, then onCreate.
  hh::SceneObject& wall(hh::Int3 size, Vec3 at) {
    hh::SceneObject& o = world.createObject("Wall");
    o.transform().setPosition(at);
    o.attach(std::make_unique<RandomWall>()).size = size;
    o.createComponent(*o.getComponent<RandomWall>());
    o.addComponent<WallBuilder>();
    return o;
  }

  hh::PhysicsWorld* physics = nullptr;
  hh::World world;
};

TEST_F(WallBuilderTest, FillsARendererWithOutwardNormalsAndACollider) {
  hh::random::seed(1);
  hh::SceneObject& o = wall({10, 40, 2}, {-5, 0, 0});
  auto* renderer = o.getComponent<hh::MeshRenderer>();
  auto* collider = o.getComponent<hh::MeshCollider>();
  ASSERT_NE(renderer, nullptr);
  ASSERT_NE(collider, nullptr);
  ASSERT_TRUE(renderer->mesh);
  const hh::Mesh& mesh = *renderer->mesh;

  // Front 10x40, sides 40x2 each, top 10x2 quads; four vertices and six indices each.
  const size_t quads = 10 * 40 + 2 * 40 * 2 + 10 * 2;
  EXPECT_EQ(mesh.vertices().size(), quads * 4);
  EXPECT_EQ(mesh.triangles().size(), quads * 6);
  EXPECT_EQ(collider->vertices(), mesh.vertices());
  EXPECT_EQ(collider->indices(), mesh.triangles());
  ASSERT_EQ(mesh.normals().size(), mesh.vertices().size());

  // Each face's normals point out of the box. Inner grid points move up to 0.45, so a
  // squeezed quad can fold a triangle over (about 1.5% of them): most, not all, face out.
  const Vec3 outward[] = {{0, 0, -1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  const size_t faceQuads[] = {400, 80, 80, 20};
  size_t v = 0;
  for (int f = 0; f < 4; ++f) {
    Vec3 sum{};
    size_t out = 0, n = faceQuads[f] * 4;
    for (size_t q = 0; q < n; ++q, ++v) {
      const Vec3 normal = mesh.normals()[v];
      EXPECT_NEAR(normal.length(), 1, 1e-4f);
      out += hh::dot(normal, outward[f]) > 0;
      sum += normal;
    }
    EXPECT_GT(static_cast<double>(out) / n, 0.95) << "face " << f;
    EXPECT_GT(hh::dot(sum.normalized(), outward[f]), 0.97f) << "face " << f;
  }
}

TEST_F(WallBuilderTest, TheColliderStandsWhereTheWallIsDrawn) {
  hh::random::seed(7);
  wall({10, 40, 2}, {-5, 0, 0});
  hh::test::physicsFrames(world, 1);
  struct Ray {
    Vec3 from, dir;
    Vec3 hitNear;
    float tol;
  } rays[] = {
      {{0, 20, -5}, {0, 0, 1}, {0, 20, 0}, 0.16f},  // the front, facing the viewer
      {{-3.3f, 2.5f, -5}, {0, 0, 1}, {-3.3f, 2.5f, 0}, 0.16f},
      {{-9, 10, 1}, {1, 0, 0}, {-5, 10, 1}, 0.16f},  // the left side
      {{9, 10, 1}, {-1, 0, 0}, {5, 10, 1}, 0.16f},   // the right side
      {{0, 45, 1}, {0, -1, 0}, {0, 40, 1}, 0.11f},   // the top
  };
  for (const Ray& r : rays) {
    auto hit = physics->raycast({r.from, r.dir}, 20, hh::physics::kAllLayers);
    ASSERT_TRUE(hit) << r.from.x << "," << r.from.y << "," << r.from.z;
    EXPECT_NEAR(hh::distance(hit->point, r.hitNear), 0, r.tol);
    EXPECT_LT(hh::dot(hit->normal, r.dir), 0) << "hit from outside";
  }
  // Behind the open back there is nothing to hit from inside the box going out of it.
  EXPECT_FALSE(physics->raycast({{0, 20, 5}, {0, 0, 1}}, 20, hh::physics::kAllLayers));
}

TEST_F(WallBuilderTest, UsesTheRendererAndColliderTheSceneGaveIt) {
  hh::random::seed(3);
  hh::SceneObject& o = world.createObject("Wall");
  auto& renderer = o.addComponent<hh::MeshRenderer>();
  auto& collider = o.addComponent<hh::MeshCollider>();
  o.attach(std::make_unique<RandomWall>()).size = {2, 3, 1};
  o.addComponent<WallBuilder>();
  EXPECT_EQ(o.getComponent<hh::MeshRenderer>(), &renderer);
  EXPECT_EQ(o.getComponent<hh::MeshCollider>(), &collider);
  EXPECT_EQ(o.components().size(), 4u);
  ASSERT_TRUE(renderer.mesh);
  EXPECT_EQ(renderer.mesh->vertices().size(), (2u * 3 + 2 * 3 * 1 + 2 * 1) * 4);
  EXPECT_EQ(collider.indices().size(), (2u * 3 + 2 * 3 * 1 + 2 * 1) * 6);
}

// The point key packs x and y into three decimal digits each: one more cell either way and two
// grid points share a key, so the builder refuses such a wall instead of drawing a torn one.
TEST_F(WallBuilderTest, RefusesAWallWiderOrTallerThanItsPointKeyHolds) {
  static_assert(WallBuilder::kMaxCells == 999);
  EXPECT_EQ(RandomWall::getKey(WallBuilder::kMaxCells + 1, 0, 0), RandomWall::getKey(0, 1, 0))
      << "the limit is where the key starts to collide";
  EXPECT_EQ(RandomWall::getKey(0, WallBuilder::kMaxCells + 1, 0), RandomWall::getKey(0, 0, 1));
  struct Case {
    hh::Int3 size;
    bool built;
  } cases[] = {
      {{WallBuilder::kMaxCells, 1, 1}, true},
      {{WallBuilder::kMaxCells + 1, 1, 1}, false},
      {{1, WallBuilder::kMaxCells, 1}, true},
      {{1, WallBuilder::kMaxCells + 1, 1}, false},
      {{1, 1, 5000}, true},  // depth is the key's top digits: no limit short of the int range
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size.x << " x " << c.size.y << " x " << c.size.z);
    hh::random::seed(5);
    hh::log::clear();
    hh::SceneObject& o = wall(c.size, {0, 0, 0});
    auto* renderer = o.getComponent<hh::MeshRenderer>();
    if (!c.built) {
      ASSERT_EQ(hh::log::errorCount(), 1);
      const std::string& error = hh::log::lines().back().text;
      EXPECT_NE(error.find("'Wall'"), std::string::npos) << error;
      EXPECT_NE(error.find(std::to_string(WallBuilder::kMaxCells + 1)), std::string::npos) << error;
      EXPECT_EQ(renderer, nullptr) << "no mesh from a torn grid";
      EXPECT_THROW(o.getComponent<WallBuilder>()->build(), std::invalid_argument);
      continue;
    }
    EXPECT_EQ(hh::log::errorCount(), 0);
    ASSERT_NE(renderer, nullptr);
    ASSERT_TRUE(renderer->mesh);
    // Every quad stays within its own cell and the displacement around it: a point taken from
    // elsewhere in the grid would stretch its quads far across.
    const auto& v = renderer->mesh->vertices();
    ASSERT_EQ(v.size() % 4, 0u);
    float widest = 0;
    for (size_t q = 0; q < v.size(); q += 4) {
      Vec3 lo = v[q], hi = v[q];
      for (size_t k = q + 1; k < q + 4; ++k) {
        lo = {std::min(lo.x, v[k].x), std::min(lo.y, v[k].y), std::min(lo.z, v[k].z)};
        hi = {std::max(hi.x, v[k].x), std::max(hi.y, v[k].y), std::max(hi.z, v[k].z)};
      }
      widest = std::max({widest, hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
    }
    EXPECT_LT(widest, 2.0f);
  }
}

}  // namespace
}  // namespace handhold
