// Camera projection: world-to-screen, screen-to-ray and the main-camera rule, headless.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/world.h"
#include "engine/render/camera.h"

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
  EXPECT_EQ(Camera::main(), &tagged);
  tagged.object().setActive(false);
  EXPECT_EQ(Camera::main(), &first);
  tagged.object().setActive(true);
  tagged.setEnabled(false);
  EXPECT_EQ(Camera::main(), &first);
  first.object().setActive(false);
  EXPECT_EQ(Camera::main(), nullptr);
}

TEST_F(CameraTest, ActiveCamerasComeInDepthOrder) {
  Camera& a = camera({}, {}, 60);
  Camera& b = camera({}, {}, 60);
  Camera& c = camera({}, {}, 60);
  a.depth = 5, b.depth = -1, c.depth = 5;
  EXPECT_EQ(Camera::allActive(), (std::vector<Camera*>{&b, &a, &c}));
}

}  // namespace
}  // namespace hh
