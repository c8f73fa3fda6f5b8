#include <gtest/gtest.h>

#include "app/title_menu.h"
#include "engine/assets/loader.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/ui.h"
#include "fade/fade.h"
#include "game_registry.h"

namespace handhold {
namespace {

// The real title scene, driven by pointer frames as the runtime feeds them.
class TitleTest : public ::testing::Test {
 protected:
  TitleTest() {
    hh::log::setEcho(false);
    hh::log::clear();
    hh::registerRenderComponents();
    hh::registerUiComponents();
    registerGameComponents();
    world.scenes().setBuildList(buildList());
    world.scenes().builder = hh::assets::buildScene;
    world.loadSceneNow("Title");
  }
  ~TitleTest() override { hh::log::setEcho(true); }

  void frame(hh::Vec2 at, bool held, bool pressed, bool released) {
    hh::FrameHooks hooks;
    hooks.input = [&](hh::World& w) { w.pointer().setFrameState(at, held, pressed, released); };
    world.frame(1.0f / 60, hooks);
  }
  void tap(hh::Vec2 at) {
    frame(at, true, true, false);
    frame(at, false, false, true);
  }
  void idle(int frames) {
    for (int i = 0; i < frames; ++i) frame({0, 0}, false, false, false);
  }
  hh::Vec2 centreOf(const std::string& name) {
    hh::SceneObject* o = world.findObject(name);
    EXPECT_NE(o, nullptr) << name;
    hh::Vec3 p = o->getComponent<hh::RectTransform>()->position();  // the pivot is the centre
    return {p.x, p.y};
  }

  hh::World world;
};

TEST_F(TitleTest, EachButtonOpensItsModeBehindAFadeAndBackReturns) {
  EXPECT_EQ(hh::log::errorCount(), 0);
  for (auto [button, scene] : {std::pair{"ClimbButton", "GripPlay"}, {"JumpButton", "JumpPlay"}}) {
    tap(centreOf(button));
    EXPECT_EQ(world.scenes().activeName(), "Title") << "the scene changes under the cover";
    idle(40);
    EXPECT_EQ(world.scenes().activeName(), scene);
    EXPECT_TRUE(TitleMenu::handleBack());
    idle(60);
    EXPECT_EQ(world.scenes().activeName(), "Title");
  }
  EXPECT_FALSE(TitleMenu::handleBack()) << "back on the title quits";
}

TEST_F(TitleTest, TapsBesideTheButtonsAndDuringAFadeDoNothingMore) {
  tap({5, 5});
  idle(40);
  EXPECT_EQ(world.scenes().activeName(), "Title");
  tap(centreOf("ClimbButton"));
  tap(centreOf("JumpButton"));  // the overlay takes it
  EXPECT_EQ(world.findAll<Fade>().size(), 1u);
  EXPECT_TRUE(TitleMenu::handleBack()) << "back during a fade is swallowed";
  idle(40);
  EXPECT_EQ(world.scenes().activeName(), "GripPlay");
}

}  // namespace
}  // namespace handhold
