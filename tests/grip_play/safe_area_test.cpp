// What a notch, rounded corners and a home bar hide: with the screen's safe-area insets set as a
// phone reports them, the heart, the badges, the pause button and every panel keep inside.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/level_choice.h"
#include "app/pause_menu.h"
#include "engine/physics/physics.h"
#include "engine/platform/log.h"
#include "engine/ui/ui.h"
#include "grip_play/game_controller1.h"
#include "support/game_world.h"

namespace handhold {
namespace {

// 540 x 1080 with a notch of 90 px at the top, a home bar of 60 px, rounded corners at the sides.
const hh::Insets kInsets{30, 90, 24, 60};

hh::SceneObject* descendant(hh::SceneObject& root, const std::string& name) {
  for (hh::Transform* c : root.transform().children()) {
    if (c->object().name() == name) return &c->object();
    if (hh::SceneObject* d = descendant(c->object(), name)) return d;
  }
  return nullptr;
}

struct Case {
  const char* scene;
  const char* what;
  std::function<void(hh::World&)> setUp;                   // brings the thing on screen
  std::vector<std::pair<const char*, const char*>> rects;  // (object, descendant or "")
};

class SafeAreaTest : public ::testing::TestWithParam<Case> {
 protected:
  SafeAreaTest() : files_("safe-area") {
    hh::log::setEcho(false);
    test::useGameScenes(world);
  }
  ~SafeAreaTest() override { hh::log::setEcho(true); }
  void idle(int frames) {
    for (int i = 0; i < frames; ++i) test::pointerFrame(world, {270, 540}, false, false, false);
  }
  test::TestFilesDirectory files_;
  hh::World world;
};

TEST_P(SafeAreaTest, KeepsInsideTheInsets) {
  const Case& c = GetParam();
  world.screen().safeArea = kInsets;
  world.loadSceneNow(c.scene);
  idle(2);
  c.setUp(world);
  idle(100);
  for (auto [name, inner] : c.rects) {
    SCOPED_TRACE(std::string(name) + (*inner ? std::string("/") + inner : ""));
    hh::SceneObject* o = world.findObject(name);
    ASSERT_NE(o, nullptr);
    if (*inner) o = descendant(*o, inner);
    ASSERT_NE(o, nullptr);
    ASSERT_TRUE(o->activeInHierarchy());
    for (hh::Vec2 p : o->getComponent<hh::RectTransform>()->screenCorners()) {
      EXPECT_GE(p.x, 30 - 0.5f);
      EXPECT_LE(p.x, 540 - 24 + 0.5f);
      EXPECT_GE(p.y, 60 - 0.5f);
      EXPECT_LE(p.y, 1080 - 90 + 0.5f);
    }
  }
}

void nothing(hh::World&) {}
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.scene << " " << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, SafeAreaTest,
    ::testing::Values(
        Case{"GripPlay", "Hud", nothing, {{"Heart", ""}, {"LevelBadge", ""}, {"PauseButton", ""}}},
        Case{"GripPlay",
             "Cleared",
             [](hh::World& w) { w.findFirst<GameController1>()->levelClear(); },
             {{"ui_success", "Card"}, {"PauseButton", ""}}},
        Case{"GripPlay",
             "Fallen",
             [](hh::World& w) { w.findFirst<GameController1>()->gripOnJointBreak(); },
             {{"ui_fail", "Card"}}},
        Case{"GripPlay",
             "Paused",
             [](hh::World& w) { PauseMenu::of(w)->pause(); },
             {{"PausePanel", "Card"}}},
        Case{"JumpPlay", "Hud", nothing, {{"HeightBadge", ""}, {"Hint", ""}, {"PauseButton", ""}}},
        Case{"JumpPlay",
             "Ends",
             [](hh::World& w) {
               // Out of the band: dead, and offered a way on.
               hh::RigidBody* c = w.findObject("Torso")->getComponent<hh::RigidBody>();
               c->setPosition(c->position() + hh::Vec3{-8, 0, 0});
               for (hh::SceneObject* o : w.objects())
                 if (o->name() == "TopPanel") o->setActive(true);
             },
             {{"TryAgainButton", ""}, {"TopPanel", "Card"}}},
        Case{"Title",
             "Levels",
             [](hh::World& w) { w.findFirst<LevelChoice>()->open(); },
             {{"LevelPanel", "Card"}}}),
    [](const auto& info) { return std::string(info.param.scene) + info.param.what; });

// The same heart with no insets sits where a notch would hide part of it, so the case above
// checks something.
TEST(SafeAreaFree, WithoutInsetsTheHeartReachesNearerTheCorner) {
  test::TestFilesDirectory files("safe-area-free");
  hh::log::setEcho(false);
  hh::World world;
  test::useGameScenes(world);
  world.loadSceneNow("GripPlay");
  for (int i = 0; i < 3; ++i) test::pointerFrame(world, {270, 540}, false, false, false);
  float left = 1e9f, top = 0;
  for (hh::Vec2 p : world.findObject("Heart")->getComponent<hh::RectTransform>()->screenCorners())
    left = std::min(left, p.x), top = std::max(top, p.y);
  EXPECT_LT(left, 30);
  EXPECT_GT(top, 1080 - 90);
  hh::log::setEcho(true);
}

}  // namespace
}  // namespace handhold
