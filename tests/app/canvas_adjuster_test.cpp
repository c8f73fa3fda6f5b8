#include "app/canvas_adjuster.h"

#include <gtest/gtest.h>

#include "app/app_initializer.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "engine/platform/publisher_sdk.h"
#include "engine/ui/canvas.h"

namespace handhold {
namespace {

// The canvas scales by the tighter side, so the whole 1080x1920 layout is on the screen: the
// threshold is the reference's own shape, 9:16, taken from both sides.
TEST(CanvasAdjusterTest, TheTighterSideSetsTheScaleExceptOnTheAdvertisingCanvas) {
  struct Case {
    int width, height;
    const char* objectName;
    float match;
  } cases[] = {
      {1080, 1920, "Canvas", 0},  // 9:16 exactly: either side gives the same scale
      {1080, 1919, "Canvas", 1},  // a pixel shorter: the height is tighter
      {1080, 1921, "Canvas", 0},  // a pixel taller: the width is
      {390, 844, "Canvas", 0},    // a tall phone
      {720, 1440, "Canvas", 0},          {768, 1024, "Canvas", 1},  // a tablet
      {844, 390, "Canvas", 1},                                      // a phone turned
      {1080, 2160, "~IronSource", 0.5f}, {768, 1024, "~IronSource", 0.5f},
  };
  for (const auto& c : cases) {
    hh::World world;
    world.screen() = {c.width, c.height};
    hh::SceneObject& o = world.createObject(c.objectName);
    auto& scaler = o.addComponent<hh::CanvasScaler>();
    scaler.referenceResolution = {1080, 1920};
    scaler.matchWidthOrHeight = 0.5f;
    o.addComponent<CanvasAdjuster>();
    EXPECT_EQ(scaler.matchWidthOrHeight, c.match)
        << c.width << "x" << c.height << " " << c.objectName;
    EXPECT_EQ(scaler.referenceResolution, (hh::Vec2{1080, 1920})) << "nothing else changes";
  }
}

// A phone turned, or a window resized, changes the tighter side: the next frame follows it.
TEST(CanvasAdjusterTest, FollowsTheScreenFromFrameToFrame) {
  hh::World world;
  world.screen() = {390, 844};
  hh::SceneObject& o = world.createObject("Canvas");
  o.addComponent<hh::Canvas>();
  auto& scaler = o.addComponent<hh::CanvasScaler>();
  scaler.referenceResolution = {1080, 1920};
  o.addComponent<CanvasAdjuster>();
  world.frame(1.0f / 60);
  EXPECT_EQ(scaler.matchWidthOrHeight, 0);
  EXPECT_NEAR(o.getComponent<hh::Canvas>()->scaleFactor(), 390.0f / 1080, 1e-5);
  world.screen() = {768, 1024};
  world.frame(1.0f / 60);
  EXPECT_EQ(scaler.matchWidthOrHeight, 1);
  EXPECT_NEAR(o.getComponent<hh::Canvas>()->scaleFactor(), 1024.0f / 1920, 1e-5);
}

TEST(CanvasAdjusterTest, WithoutAScalerItReportsTheSceneMistake) {
  hh::log::setEcho(false);
  hh::log::clear();
  hh::World world;
  world.screen() = {720, 1440};
  world.createObject("Canvas").addComponent<CanvasAdjuster>();
  EXPECT_EQ(hh::log::errorCount(), 1);
  EXPECT_NE(hh::log::lines().back().text.find("needs a CanvasScaler"), std::string::npos);
  hh::log::setEcho(true);
}

TEST(AppInitializerTest, FixesFrameRateSinglePointerAndStartsThePublisherSdk) {
  hh::World world;
  // The init count outlives this world, so the test compares it with its earlier value.
  int before = hh::publisher_sdk::initCount();
  AppInitializer::Initialize(world);
  EXPECT_EQ(world.time().targetFrameRate, 60);
  EXPECT_FALSE(world.pointer().multiTouchEnabled);
  EXPECT_EQ(hh::publisher_sdk::initCount(), before + 1);
}

}  // namespace
}  // namespace handhold
