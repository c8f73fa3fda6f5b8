// The pause in the real grip scene: a press made while paused never reaches play.
#include "app/pause_menu.h"

#include <gtest/gtest.h>

#include "engine/platform/log.h"
#include "grip_play/game_controller1.h"
#include "support/game_world.h"

namespace handhold {
namespace {

class PauseMenuTest : public ::testing::Test {
 protected:
  PauseMenuTest() : files_("pause-menu") {
    hh::log::setEcho(false);
    test::useGameScenes(world);
    DataSerializer::SetData("PlayLevel", int32_t{2}, true);
    world.loadSceneNow("GripPlay");
    idle(30);
  }
  ~PauseMenuTest() override { hh::log::setEcho(true); }
  void idle(int frames) {
    for (int i = 0; i < frames; ++i) test::pointerFrame(world, {270, 100}, false, false, false);
  }
  test::TestFilesDirectory files_;
  hh::World world;
};

// Level 2's right hand, where the player would press it.
constexpr hh::Vec2 kRightHand{371, 737};

TEST_F(PauseMenuTest, APressWhilePausedIsNotTakenByPlayOnceItRunsAgain) {
  for (bool paused : {false, true}) {
    SCOPED_TRACE(paused ? "paused" : "playing");
    world.loadSceneNow("GripPlay");
    idle(30);
    PauseMenu* menu = PauseMenu::of(world);
    auto* gc = world.findFirst<GameController1>();
    if (paused) menu->pause();
    test::pointerFrame(world, kRightHand, true, true, false);
    test::pointerFrame(world, kRightHand, true, false, false);
    if (paused) {
      // The finger stays down on the hand through the pause.
      for (int i = 0; i < 10; ++i) test::pointerFrame(world, kRightHand, true, false, false);
      EXPECT_EQ(gc->heldGrip(), nullptr);
      menu->resume();
    }
    test::pointerFrame(world, kRightHand, true, false, false);
    test::pointerFrame(world, kRightHand, true, false, false);
    EXPECT_EQ(gc->heldGrip() != nullptr, !paused);
  }
}

}  // namespace
}  // namespace handhold
