/*
 * Checks start-up display behaviour on a bare World: how CanvasAdjuster treats a canvas's scaler
 * for various screen shapes, what it logs when there is no scaler, and what AppInitializer sets.
 * No frame is run, so each effect must have happened by the time the call under test returns.
 */
#include "app/canvas_adjuster.h"

#include <gtest/gtest.h>

#include "app/app_initializer.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "engine/platform/publisher_sdk.h"
#include "engine/ui/canvas.h"

namespace handhold {
namespace {

TEST(CanvasAdjusterTest, TallScreensScaleByWidthExceptTheAdvertisingCanvas) {
  struct Case {
    int width, height;
    const char* objectName;
    float match;
  } cases[] = {
      {720, 1440, "Canvas", 0},      // 2: adjusted
      {1080, 2160, "Canvas", 0},     // 2: adjusted
      {1080, 2100, "Canvas", 0.5f},  // 1: left as set
      {1080, 1920, "Canvas", 0.5f},  // 1: left as set
      {1080, 3300, "Canvas", 0},     // 3: adjusted
      {1080, 2160, "~IronSource", 0.5f}, {720, 1440, "~IronSource", 0.5f},
  };
  // The screen size, object name and scaler values are set before the adjuster is added, since
  // adding it is what triggers the adjustment. For 1080x2100 the whole-number ratio is 1 and 0.5
  // stays; for 1080x2160 it is 2 and the match becomes 0.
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
