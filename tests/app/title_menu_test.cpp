/*
 * Drives the title scene with pointer frames and checks where its buttons lead, how back behaves,
 * and how the buttons are built. A tap starts a fade, the scene changes only while the screen is
 * covered, and so the tests run idle frames between an action and the check of the active scene.
 * Back is asked through TitleMenu::handleBack, whose result tells whether the game used it. The
 * later tests look at the buttons themselves: their order and looks, a list given to one world
 * only, and a missing template.
 */
#include "app/title_menu.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/pause_menu.h"
#include "engine/assets/loader.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui.h"
#include "fade/fade.h"
#include "game_registry.h"
#include "support/game_world.h"

namespace handhold {
namespace {

// The real title scene, driven by pointer frames as the runtime feeds them.
class TitleTest : public ::testing::Test {
 protected:
  // The log is cleared before the scene loads, so errors raised by loading the title are counted
  // and the first test can check for none.
  TitleTest() : files_("title") {
    hh::log::setEcho(false);
    hh::log::clear();
    test::useGameScenes(world);
    world.loadSceneNow("Title");
  }
  ~TitleTest() override { hh::log::setEcho(true); }

  void frame(hh::Vec2 at, bool held, bool pressed, bool released) {
    test::pointerFrame(world, at, held, pressed, released);
  }
  void tap(hh::Vec2 at) {
    frame(at, true, true, false);
    frame(at, false, false, true);
  }
  // Lets time pass with the pointer up, which is how fades are carried forward here.
  void idle(int frames) {
    for (int i = 0; i < frames; ++i) frame({0, 0}, false, false, false);
  }
  hh::Vec2 centreOf(const std::string& name) {
    hh::SceneObject* o = world.findObject(name);
    EXPECT_NE(o, nullptr) << name;
    hh::Vec3 p = o->getComponent<hh::RectTransform>()->position();  // the pivot is the centre
    return {p.x, p.y};
  }

  test::TestFilesDirectory files_;  // the title reads the progress and the settings
  hh::World world;
};

TEST_F(TitleTest, EachButtonOpensItsModeBehindAFadeAndBackPausesThenReturns) {
  EXPECT_EQ(hh::log::errorCount(), 0);
  for (auto [button, scene] : {std::pair{"ClimbButton", "GripPlay"}, {"JumpButton", "JumpPlay"}}) {
    tap(centreOf(button));
    EXPECT_EQ(world.scenes().activeName(), "Title") << "the scene changes under the cover";
    idle(40);
    EXPECT_EQ(world.scenes().activeName(), scene);
    // True means back was used. In a mode the first one pauses and stays; the second, sent while
    // paused, leads to the title.
    EXPECT_TRUE(TitleMenu::handleBack(world));
    idle(60);
    EXPECT_EQ(world.scenes().activeName(), scene) << "the first back pauses";
    EXPECT_TRUE(PauseMenu::isPaused(world));
    EXPECT_TRUE(TitleMenu::handleBack(world));
    idle(60);
    EXPECT_EQ(world.scenes().activeName(), "Title");
    // A pause must not outlive its scene, or the title would come up with time still stopped.
    EXPECT_EQ(world.time().timeScale, 1.0f) << "the title runs";
  }
  EXPECT_FALSE(TitleMenu::handleBack(world)) << "back on the title quits";
}

TEST_F(TitleTest, TapsBesideTheButtonsAndDuringAFadeDoNothingMore) {
  tap({5, 5});
  idle(40);
  EXPECT_EQ(world.scenes().activeName(), "Title");
  tap(centreOf("ClimbButton"));
  tap(centreOf("JumpButton"));  // the overlay takes it
  // One fade, not two: the second tap reached no button, so the first choice, GripPlay, still
  // stands below.
  EXPECT_EQ(world.findAll<Fade>().size(), 1u);
  idle(40);
  EXPECT_EQ(world.scenes().activeName(), "GripPlay");
}

// Back during a fade goes to the title once the screen is covered, whichever phase it is in.
TEST_F(TitleTest, BackDuringAFadeGoesToTheTitleOnceTheScreenIsCovered) {
  // Counted after the two frames of the tap itself. Each pass starts again from the title, and the
  // ASSERT below makes sure the fade is still going when back arrives.
  for (int framesBeforeBack : {1, 10, 19, 25, 30}) {
    SCOPED_TRACE(framesBeforeBack);
    world.loadSceneNow("Title");
    tap(centreOf("ClimbButton"));
    idle(framesBeforeBack);
    ASSERT_TRUE(Fade::IsFading(world));
    EXPECT_TRUE(TitleMenu::handleBack(world));
    idle(90);
    EXPECT_FALSE(Fade::IsFading(world));
    EXPECT_EQ(world.scenes().activeName(), "Title");
  }
}

TEST_F(TitleTest, ItsButtonsComeFromTheModeTableStackedDownTheCanvas) {
  auto* menu = world.findFirst<TitleMenu>();
  ASSERT_NE(menu, nullptr);
  // Triggers are counted over the whole world, so an extra or doubled button anywhere in the scene
  // fails here.
  ASSERT_EQ(world.findAll<hh::EventTrigger>().size(), modes().size() + 3)
      << "and the sound, vibration and levels buttons";
  float y = 0;
  for (size_t i = 0; i < modes().size(); ++i) {
    const Mode& mode = modes()[i];
    SCOPED_TRACE(mode.scene);
    hh::SceneObject* button = world.findObject(mode.titleLabel + "Button");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->transform().parent(), &menu->transform());
    EXPECT_EQ(button->getComponent<hh::Image>()->color(), mode.buttonColor);
    auto labels = button->getComponentsInChildren<hh::Text>();
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels.front()->text(), mode.titleLabel);
    float at = button->getComponent<hh::RectTransform>()->anchoredPosition.y;
    // The first button sits at firstButtonY and each later one a spacing below the one before, so
    // the third is two spacings down.
    EXPECT_EQ(at, i == 0 ? menu->firstButtonY : y - menu->buttonSpacing);
    y = at;
  }
}

TEST_F(TitleTest, EachWorldShowsTheButtonsGivenToIt) {
  hh::World other;
  test::useGameScenes(other);
  // Given before the scene loads, because the buttons are made during the load. An entry holds the
  // scene, the label and the colour, and the object is named after the label, here "OnlyButton".
  TitleMenu::setButtons(other, {{"JumpPlay", "Only", {1, 0, 0, 1}}});
  other.loadSceneNow("Title");
  EXPECT_NE(other.findObject("OnlyButton"), nullptr);
  EXPECT_EQ(other.findObject("ClimbButton"), nullptr);
  EXPECT_EQ(other.findAll<hh::EventTrigger>().size(), 4u) << "its one and the three settings";
  world.loadSceneNow("Title");
  EXPECT_NE(world.findObject("ClimbButton"), nullptr) << "this world keeps the mode table's";
  EXPECT_EQ(world.findObject("OnlyButton"), nullptr);
  hh::World bare;
  test::useGameScenes(bare);
  // An empty list is not the same as no list: this world gets no mode buttons, while one never
  // given a list uses the mode table.
  TitleMenu::setButtons(bare, {});
  bare.loadSceneNow("Title");
  EXPECT_EQ(bare.findAll<hh::EventTrigger>().size(), 3u) << "no buttons given, none made";
}

TEST_F(TitleTest, AMissingButtonTemplateIsAnErrorNamingItAndLeavesNoButtons) {
  hh::SceneObject& o = world.createObject("Menu");
  // The menu is attached first and created afterwards, so the template name can be changed before
  // the buttons are built from it.
  auto& menu = o.attach(std::make_unique<TitleMenu>());
  menu.buttonTemplate = "ui/NoSuchButton";
  hh::log::clear();
  o.createComponent(menu);
  // An ASSERT, so the last log line is read only when there is one.
  ASSERT_EQ(hh::log::errorCount(), 1);
  EXPECT_NE(hh::log::lines().back().text.find("NoSuchButton"), std::string::npos)
      << hh::log::lines().back().text;
  EXPECT_TRUE(o.transform().children().empty());
}

}  // namespace
}  // namespace handhold
