// Camera projection: world-to-screen, screen-to-ray and the main-camera rule, headless.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>

#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/draw_list.h"
#include "engine/render/font.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"

namespace hh {
namespace {

class CameraTest : public ::testing::Test {
 protected:
  Camera& camera(Vec3 pos, Vec3 euler, float fov = 60, const std::string& tag = "") {
    SceneObject& o = world.createObject("Camera");
    o.setTag(tag);
    o.transform().setPosition(pos);
    o.transform().setEulerAngles(euler);
    Camera& c = o.addComponent<Camera>();
    c.fieldOfView = fov;
    return c;
  }
  World world;
};

TEST_F(CameraTest, LooksAlongPlusZWithScreenRightAlongPlusX) {
  world.screen() = {540, 1080};
  Camera& c = camera({0, 0, 0}, {0, 0, 0}, 60);
  Vec3 centre = c.worldToScreenPoint({0, 0, 10});
  EXPECT_NEAR(centre.x, 270, 1e-3);
  EXPECT_NEAR(centre.y, 540, 1e-3);
  EXPECT_NEAR(centre.z, 10, 1e-4);
  // The top edge of a 60-degree view is tan(30) * depth above the axis.
  Vec3 top = c.worldToScreenPoint({0, 10 * std::tan(30 * kDegToRad), 10});
  EXPECT_NEAR(top.y, 1080, 1e-2);
  EXPECT_NEAR(top.x, 270, 1e-3);
  // Half as wide as tall: the right edge is at half that distance.
  Vec3 right = c.worldToScreenPoint({5 * std::tan(30 * kDegToRad), 0, 10});
  EXPECT_NEAR(right.x, 540, 1e-2);
  EXPECT_GT(c.worldToScreenPoint({1, 0, 10}).x, 270);
  EXPECT_LT(c.worldToScreenPoint({-1, 0, 10}).x, 270);
}

TEST_F(CameraTest, RoundTripsThroughTheScreenForManyPoses) {
  struct Case {
    int w, h;
    Vec3 pos, euler;
    float fov;
    Vec3 point;
  };
  const Case cases[] = {
      {540, 1080, {0, 2, -10}, {0, 0, 0}, 60, {1.5f, 3, 2}},
      {1080, 2160, {0, 5, -8}, {20, 0, 0}, 70, {-2, 1, 3}},
      {1080, 1920, {3, 1, -6}, {0, -30, 0}, 45, {0.5f, -1, 4}},
      {720, 1440, {0, 0, 0}, {10, 45, 15}, 90, {4, 3, 6}},
      {1920, 1080, {1, 6, -3}, {60, 0, 0}, 60, {1.2f, 0.5f, 1}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.w << "x" << k.h << " camera at " << k.pos.x << ","
                                      << k.pos.y << "," << k.pos.z);
    world.screen() = {k.w, k.h};
    Camera& c = camera(k.pos, k.euler, k.fov);
    Vec3 s = c.worldToScreenPoint(k.point);
    ASSERT_GT(s.z, 0) << "the point must be in front of the camera";
    Vec3 back = c.screenToWorldPoint(s);
    EXPECT_NEAR(back.x, k.point.x, 1e-3);
    EXPECT_NEAR(back.y, k.point.y, 1e-3);
    EXPECT_NEAR(back.z, k.point.z, 1e-3);
    // The ray through the pixel passes through the point and starts on the near plane.
    Ray r = c.screenPointToRay(Vec2{s.x, s.y});
    EXPECT_NEAR(r.direction.length(), 1, 1e-5);
    Vec3 toPoint = k.point - r.origin;
    float along = dot(toPoint, r.direction);
    EXPECT_NEAR((toPoint - r.direction * along).length(), 0, 1e-3);
    EXPECT_NEAR(c.worldToScreenPoint(r.origin).z, c.nearClip, 1e-4);
    c.object().destroy();
  }
}

TEST_F(CameraTest, ProjectionMatrixAgreesWithWorldToScreen) {
  world.screen() = {540, 1080};
  Camera& c = camera({1, 2, -5}, {15, -20, 5}, 55);
  Vec3 p{0.3f, 2.5f, 1};
  Vec4 clip = c.projectionMatrix() * (c.viewMatrix() * Vec4{p.x, p.y, p.z, 1});
  Vec3 s = c.worldToScreenPoint(p);
  EXPECT_NEAR((clip.x / clip.w * 0.5f + 0.5f) * 540, s.x, 1e-2);
  EXPECT_NEAR((clip.y / clip.w * 0.5f + 0.5f) * 1080, s.y, 1e-2);
  EXPECT_NEAR(clip.w, s.z, 1e-4);
}

TEST_F(CameraTest, MainPrefersTheTaggedActiveCamera) {
  Camera& first = camera({}, {}, 60);
  Camera& tagged = camera({}, {}, 60, "MainCamera");
  EXPECT_EQ(Camera::main(world), &tagged);
  tagged.object().setActive(false);
  EXPECT_EQ(Camera::main(world), &first);
  tagged.object().setActive(true);
  tagged.setEnabled(false);
  EXPECT_EQ(Camera::main(world), &first);
  first.object().setActive(false);
  EXPECT_EQ(Camera::main(world), nullptr);
}

TEST_F(CameraTest, ActiveCamerasComeInDepthOrder) {
  Camera& a = camera({}, {}, 60);
  Camera& b = camera({}, {}, 60);
  Camera& c = camera({}, {}, 60);
  a.depth = 5, b.depth = -1, c.depth = 5;
  EXPECT_EQ(Camera::allActive(world), (std::vector<Camera*>{&b, &a, &c}));
}

// Two live worlds, as a test beside the game or a preview would have: each world's draw list
// has its own cameras' passes and its own meshes, and its main camera is its own.
TEST(TwoWorlds, EachIsDrawnOnlyThroughItsOwnCameras) {
  auto camera = [](World& w, Vec3 at, float depth, const std::string& tag) -> Camera& {
    SceneObject& o = w.createObject("Camera");
    o.setTag(tag);
    o.transform().setPosition(at);
    Camera& c = o.addComponent<Camera>();
    c.depth = depth;
    return c;
  };
  auto boxes = [](World& w, int n) {
    for (int i = 0; i < n; ++i) {
      auto& r = w.createObject("Box").addComponent<MeshRenderer>();
      r.mesh = Mesh::box();
      r.transform().setPosition({static_cast<float>(i), 0, 5});
    }
  };
  World a;
  Camera& onlyA = camera(a, {0, 0, -10}, 0, "MainCamera");
  boxes(a, 1);
  World b;  // made later, and with more of everything
  Camera& farB = camera(b, {3, 0, -20}, 1, "");
  Camera& mainB = camera(b, {-3, 0, -20}, 0, "MainCamera");
  boxes(b, 3);

  EXPECT_EQ(Camera::main(a), &onlyA);
  EXPECT_EQ(Camera::main(b), &mainB);
  EXPECT_EQ(Camera::allActive(a), (std::vector<Camera*>{&onlyA}));
  EXPECT_EQ(Camera::allActive(b), (std::vector<Camera*>{&mainB, &farB}));

  render::FontCache fonts;
  render::DrawList list;
  auto views = [&](World& w) {
    render::buildDrawList(w, fonts, list);
    std::vector<float> xs;  // each pass's camera, told apart by its view's x translation
    for (const render::CameraPass& p : list.passes) xs.push_back(p.view.m[12]);
    return xs;
  };
  EXPECT_EQ(views(a), (std::vector<float>{0}));
  EXPECT_EQ(list.instances.size(), 1u) << "world a's one box, once";
  EXPECT_EQ(views(b), (std::vector<float>{3, -3}));
  EXPECT_EQ(list.instances.size(), 6u) << "world b's three boxes, through each of its two cameras";
}

// Lighting is a world's: a second world keeps the defaults whatever the first one sets.
TEST(WorldLighting, EachWorldDrawsWithItsOwnAmbient) {
  World a, b;
  RenderSettings::of(a).ambient = {1, 0, 0, 1};
  render::FontCache fonts;
  render::DrawList list;
  render::buildDrawList(a, fonts, list);
  EXPECT_EQ(list.ambient.g, 0.0f);
  render::buildDrawList(b, fonts, list);
  EXPECT_EQ(list.ambient.r, 0.45f);
  EXPECT_EQ(list.ambient.b, 0.5f);
}

// A component made on its own has no object and no world: using it says so, in every build,
// instead of reading through a null pointer.
TEST(NoWorld, AComponentOutsideAnyWorldThrowsNamingTheMistake) {
  Camera loose;
  const std::function<void()> uses[] = {
      [&] {
        loose.worldToScreenPoint({0, 0, 1});
      },
      [&] { loose.world(); },
      [&] { loose.transform(); },
      [&] { loose.object(); },
  };
  for (const auto& use : uses) {
    try {
      use();
      ADD_FAILURE() << "no exception";
    } catch (const std::logic_error& e) {
      EXPECT_NE(std::string(e.what()).find("used outside any world"), std::string::npos)
          << e.what();
      EXPECT_NE(std::string(e.what()).find("Camera"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace hh
