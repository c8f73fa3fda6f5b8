// The title's level choice and the progress it shows, on the real title and play scenes.
#include "app/level_choice.h"

#include <gtest/gtest.h>

#include <string>

#include "app/progress.h"
#include "app/scene_loader.h"
#include "app/title_menu.h"
#include "engine/platform/log.h"
#include "engine/ui/ui.h"
#include "grip_play/game_controller1.h"
#include "store/data_serializer.h"
#include "support/game_world.h"

namespace handhold {
namespace {

// Each test gets a new fixture object. A test stores progress values, loads a scene, taps buttons
// by their label and then checks both what is on screen and what was saved. The stored "cleared"
// value is a bit mask in which bit n - 1 stands for level n, so 0b00101 means levels 1 and 3.
class LevelChoiceTest : public ::testing::Test {
 protected:
  LevelChoiceTest() : files_("level-choice") {
    hh::log::setEcho(false);
    // Emptied here so that an error count read at the end of a test covers that test alone.
    hh::log::clear();
    test::useGameScenes(world);
  }
  ~LevelChoiceTest() override { hh::log::setEcho(true); }

  void store(const char* key, int32_t v) { DataSerializer::SetData(key, v, true); }
  // Dropping the instance first makes the read show what was really saved, not a value still held
  // in memory. Callers pass an `otherwise` they don't expect, so a missing key fails the check.
  static int32_t stored(const char* key, int32_t otherwise) {
    DataSerializer::TestHooks::resetInstance();  // what the next launch reads
    return DataSerializer::GetData<int32_t>(key, otherwise);
  }
  void openTitle() {
    world.loadSceneNow("Title");
    idle(2);
  }
  void idle(int frames) {
    for (int i = 0; i < frames; ++i) test::pointerFrame(world, {0, 0}, false, false, false);
  }
  // The first visible button with this label wins. With no match the failure is recorded but the
  // test runs on, and the tap lands at {0, 0}.
  hh::Vec2 centreOf(const std::string& label) {
    for (const hh::ui::ButtonView& b : hh::ui::visibleButtons(world))
      if (b.label == label) return b.screen;
    ADD_FAILURE() << "no button " << label;
    return {};
  }
  // The position is looked up once, before the press, so press and release land on the same point,
  // one frame apart.
  void tap(const std::string& label) {
    hh::Vec2 at = centreOf(label);
    test::pointerFrame(world, at, true, true, false);
    test::pointerFrame(world, at, false, false, true);
  }
  std::string text(const std::string& object) {
    hh::SceneObject* o = world.findObject(object);
    // "(none)" keeps a missing object apart from one whose text is empty, which is an expected
    // value for "BestJump".
    return o ? o->getComponent<hh::Text>()->text() : "(none)";
  }

  // The word on a level's button: "cleared", "next", "locked" …
  std::string stateOf(int level) {
    hh::SceneObject* b = world.findObject("Level" + std::to_string(level) + "Button");
    if (!b) return "(no button)";
    for (hh::Text* t : b->getComponentsInChildren<hh::Text>(true))
      if (t->object().name() == "State") return t->text();
    return "(no state)";
  }

  // Declared before `world`, so it is constructed first and destroyed last, and outlives the
  // world.
  test::TestFilesDirectory files_;
  hh::World world;
};

// Level 1, a cleared level and the one Climb plays next (the stored "PlayLevel") play when
// tapped; another is refused and leaves "PlayLevel" as it was. After clearing 1 and 3, Climb
// plays 5: it is open and says so.
TEST_F(LevelChoiceTest, AClearedLevelOrTheNextPlaysAndAnotherIsRefused) {
  struct Case {
    int32_t cleared;
    int32_t next;  // the stored "PlayLevel"
    int level;
    bool plays;
    const char* state;  // the button's word
  };
  const Case cases[] = {
      {0b00000, 2, 1, true, "not cleared"},  // level 1 always
      {0b00000, 3, 2, false, "locked"},     {0b00101, 2, 3, true, "cleared"},
      {0b00101, 3, 4, false, "locked"},     {0b10001, 2, 5, true, "cleared"},
      {0b01111, 2, 5, false, "locked"},     {0b00101, 5, 5, true, "next"},
      {0b00000, 2, 2, true, "next"},        {0b00101, 3, 3, true, "cleared, next"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("cleared " + std::to_string(c.cleared) + ", next " + std::to_string(c.next) +
                 ", level " + std::to_string(c.level));
    store(Progress::ClearedKey, c.cleared);
    store(SceneLoader::DataKey::PlayLevel, c.next);
    openTitle();
    tap("Levels");
    EXPECT_EQ(stateOf(c.level), c.state);
    tap("Level " + std::to_string(c.level));
    // A refused tap gets the same 40 frames as an accepted one, so a scene change that came late
    // would still be noticed.
    idle(40);
    if (c.plays) {
      // Fatal, because the next check dereferences the controller found in the play scene.
      ASSERT_EQ(world.scenes().activeName(), "GripPlay");
      EXPECT_EQ(world.findFirst<GameController1>()->templateName(),
                SceneLoader::levelResourcePath(c.level));
      EXPECT_EQ(stored(SceneLoader::DataKey::PlayLevel, 0), c.level);
    } else {
      EXPECT_EQ(world.scenes().activeName(), "Title");
      EXPECT_EQ(stored(SceneLoader::DataKey::PlayLevel, 0), c.next) << "left as it was";
    }
  }
  // The log is not cleared between cases, so this covers them all: refusing a level must not log
  // an error either.
  EXPECT_EQ(hh::log::errorCount(), 0);
}

// A clear of a chosen level moves "PlayLevel" on by the usual rule (two on, past 5 back to 2)
// and "CurrentLevel" by one, and marks that level cleared.
TEST_F(LevelChoiceTest, AClearOfAChosenLevelProgressesByTheUsualRule) {
  const std::pair<int, int> chosenThenNext[] = {{1, 3}, {2, 4}, {3, 5}, {4, 2}, {5, 2}};
  for (auto [chosen, next] : chosenThenNext) {
    SCOPED_TRACE(chosen);
    // The chosen level is marked cleared beforehand, which opens it whatever "PlayLevel" holds.
    // For level 4 this gives 1 | 0b01000 = 0b01001.
    const int32_t before = 1 | (1 << (chosen - 1));
    store(Progress::ClearedKey, before);
    store(SceneLoader::DataKey::CurrentLevel, 7);
    openTitle();
    tap("Levels");
    tap("Level " + std::to_string(chosen));
    idle(40);
    ASSERT_EQ(world.scenes().activeName(), "GripPlay");
    world.findFirst<GameController1>()->levelClear();
    EXPECT_EQ(stored(SceneLoader::DataKey::PlayLevel, 0), next);
    EXPECT_EQ(stored(SceneLoader::DataKey::CurrentLevel, 0), 8);
    // The chosen level's bit was already set, so clearing it again must leave the mask unchanged.
    EXPECT_EQ(stored(Progress::ClearedKey, -1), before);
  }
}

TEST_F(LevelChoiceTest, TheClearThatCompletesAllFiveSaysSoOnce) {
  // Only level 1 is missing. The mask is stored once, outside the loop, so the first pass
  // completes it to 0b11111 and the second starts with all five cleared.
  store(Progress::ClearedKey, 0b11110);
  for (int play = 0; play < 2; ++play) {
    SCOPED_TRACE(play);
    // Set again on each pass, because a clear moves "PlayLevel" on.
    store(SceneLoader::DataKey::PlayLevel, 1);
    world.loadSceneNow("GripPlay");
    idle(2);
    auto* gc = world.findFirst<GameController1>();
    gc->levelClear();
    idle(1);
    std::string subtitle;
    for (hh::Text* t : gc->uiSuccess->getComponentsInChildren<hh::Text>(true))
      if (t->object().name() == "Subtitle") subtitle = t->text();
    EXPECT_EQ(subtitle, play == 0 ? "All five climbed!" : "You reached the top.");
  }
  EXPECT_EQ(stored(Progress::ClearedKey, -1), 0b11111);
}

TEST_F(LevelChoiceTest, TheTitleShowsHowManyAreClearedAndTheBestJump) {
  struct Case {
    int32_t cleared;
    float best;
    const char* progress;
    const char* bestLine;
  };
  // The height is cut to one decimal, not rounded: 12.46 shows as 12.4 and 0.05 as 0.0. A best of
  // zero leaves the line empty, while a tiny jump still shows one.
  const Case cases[] = {
      {0, 0, "0 of 5 levels cleared", ""},
      {0b00101, 12.46f, "2 of 5 levels cleared", "Best jump: 12.4 m"},
      {0b11111, 0.05f, "5 of 5 levels cleared", "Best jump: 0.0 m"},
      // Bits past the fifth level are no levels.
      {0b1100001, 3, "1 of 5 levels cleared", "Best jump: 3.0 m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.progress);
    store(Progress::ClearedKey, c.cleared);
    // Saved directly, since `store` takes an int32_t and would turn 12.46 into 12.
    DataSerializer::SetData(Progress::BestHeightKey, c.best, true);
    openTitle();
    EXPECT_EQ(text("Progress"), c.progress);
    EXPECT_EQ(text("BestJump"), c.bestLine);
  }
}

TEST_F(LevelChoiceTest, BackClosesTheChoiceAndOnlyThenQuits) {
  openTitle();
  tap("Levels");
  auto* choice = world.findFirst<LevelChoice>();
  ASSERT_TRUE(choice->isOpen());
  // True means the press was used up, here by closing the choice. The second call finds nothing
  // open and returns false.
  EXPECT_TRUE(TitleMenu::handleBack(world));
  EXPECT_FALSE(choice->isOpen());
  EXPECT_FALSE(TitleMenu::handleBack(world)) << "back on the title quits";
}

}  // namespace
}  // namespace handhold
