// What the player sees of the race, on the real scenes: the Levels screen's bests and stars,
// the success panel's time and best, a shared climb watched to its end with the sharer's time
// and then raced, and a bad link refused on the title; a link touches no save before the
// player races it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "app/best_climbs.h"
#include "app/climb_request.h"
#include "app/level_choice.h"
#include "app/link_card.h"
#include "app/progress.h"
#include "app/scene_loader.h"
#include "engine/platform/log.h"
#include "engine/ui/ui.h"
#include "grip_play/climb_race.h"
#include "grip_play/climb_recorder.h"
#include "grip_play/game_controller1.h"
#include "grip_play/ghost.h"
#include "store/data_serializer.h"
#include "support/game_world.h"
#include "support/replay_files.h"
#include "support/replay_pace.h"

namespace handhold::test {
namespace {

namespace fs = std::filesystem;

// The smallest climb that still encodes: one finger down at 0.01 s and up at 0.03 s in the same
// spot. The tests that store it as a best set the step count separately, so these samples need not
// match the time shown.
Climb twoTouchClimb(int level) {
  Climb c;
  c.level = level;
  c.replay.screen = std::make_pair(540, 1080);
  c.replay.samples = {{0.01, {10, 10}, true}, {0.03, {10, 10}, false}};
  return c;
}

class RaceScreens : public ::testing::Test {
 protected:
  RaceScreens() : files_("race-screens") {
    hh::log::setEcho(false);
    useGameScenes(world);
  }
  // The climb request is reached through static calls, not through the world, so it is cleared
  // here even when a failed assertion ends a test with a link still pending.
  ~RaceScreens() override {
    ClimbRequest::clear();
    hh::log::setEcho(true);
  }
  void idle(int frames) { idleFrames(world, frames); }
  void tap(const std::string& label) { tapButton(world, label); }
  // The level's shipped clear, played in the player's world: the race component after it.
  ClimbRace* playClear(int level) {
    // The level is picked through the store, so it has to be written before the scene loads.
    DataSerializer::SetData(SceneLoader::DataKey::PlayLevel, int32_t{level}, true);
    world.loadSceneNow("GripPlay");
    char file[32];
    std::snprintf(file, sizeof file, "lv%03d-clear.json", level);
    playAtPace(world, shippedReplay(file), paces().front());
    // The component belongs to the loaded scene: look it up again after another scene load instead
    // of keeping the pointer.
    return world.findFirst<ClimbRace>();
  }
  // Every key file's bytes, by name.
  std::map<std::string, std::string> saves() const {
    // Comparing two of these maps catches a key file that was added, removed or rewritten. A store
    // that has no directory yet gives an empty map, where iterating over the missing path would
    // throw.
    std::map<std::string, std::string> out;
    const fs::path dir = files_.path() / "serialize_data";
    if (!fs::exists(dir)) return out;
    for (const auto& e : fs::directory_iterator(dir))
      out[e.path().filename().string()] = readText(e.path().string());
    return out;
  }
  // A missing object gives "(none)", so the comparison fails with a readable text instead of a
  // crash. An object that is found must carry a Text.
  std::string textOf(hh::SceneObject* o) {
    return o ? o->getComponent<hh::Text>()->text() : "(none)";
  }

  // Declared before the world, so the directory is set up first and outlives the world on
  // destruction.
  TestFilesDirectory files_;
  hh::World world;
};

TEST_F(RaceScreens, TheLevelsScreenShowsEachBestWithItsStars) {
  // A step is 0.02 s, so 674 steps read 13.48 s. Each line is met exactly and then one step past
  // it: 800 steps (16.00 s) still earn three stars, 801 (16.02 s) only two.
  struct Case {
    long steps;
    const char* text;
    int stars;
  };
  // Level 3's lines are 16.00 s and 30.00 s.
  const Case cases[] = {{674, "13.48 s", 3},
                        {800, "16.00 s", 3},
                        {801, "16.02 s", 2},
                        {1500, "30.00 s", 2},
                        {1501, "30.02 s", 1}};
  // Bit 0 stands for level 1, so this sets level 3 alone. It stays set after the best is removed
  // below, which is what leaves the plain "cleared".
  DataSerializer::SetData(Progress::ClearedKey, int32_t{0b00100}, true);
  for (const Case& c : cases) {
    DataSerializer::SetData(BestClimbs::key(3),
                            BestClimbs::text({c.steps, ClimbLink::encode(twoTouchClimb(3))}), true);
    const LevelChoice::ClearedState state = LevelChoice::clearedState(world, 3);
    EXPECT_EQ(state.text, c.text);
    EXPECT_EQ(state.stars, c.stars) << c.steps;
    // Loaded anew for each case, so the Levels screen is opened after that case's best was stored.
    world.loadSceneNow("Title");
    idle(2);
    tap("Levels");
    hh::SceneObject* button = world.findObject("Level3Button");
    ASSERT_NE(button, nullptr);
    bool shown = false;
    for (hh::Text* t : button->getComponentsInChildren<hh::Text>())
      shown = shown || t->text() == c.text;
    EXPECT_TRUE(shown) << c.text;
  }
  // A cleared level without a best says so in words, with no stars.
  DataSerializer::RemoveData(BestClimbs::key(3), true);
  EXPECT_EQ(LevelChoice::clearedState(world, 3).text, "cleared");
  EXPECT_EQ(LevelChoice::clearedState(world, 3).stars, 0);
}

TEST_F(RaceScreens, TheSuccessPanelShowsTheTimeAndTheBestItDidNotBeat) {
  // A stored best of 8.00 s on level 3, faster than its shipped clear.
  DataSerializer::SetData(BestClimbs::key(3),
                          BestClimbs::text({400, ClimbLink::encode(twoTouchClimb(3))}), true);
  ClimbRace* race = playClear(3);
  ASSERT_NE(race, nullptr);
  ASSERT_TRUE(race->shownSteps().has_value());
  // The premise of the test: a clear of 400 steps or fewer would not be slower than the stored
  // best.
  ASSERT_GT(*race->shownSteps(), 400);
  EXPECT_EQ(textOf(world.findObject("Time")),
            BestClimbs::secondsText(*race->shownSteps()) + "  \u00b7  best 8.00 s");
  EXPECT_GE(race->starsShown(), 1);
  // The best is then read through a fresh instance of the serializer, not the one the run used.
  DataSerializer::TestHooks::resetInstance();
  EXPECT_EQ(BestClimbs::read(world, 3)->steps, 400) << "never lowered";
}

TEST_F(RaceScreens, ASharedClimbIsWatchedToTheSharersTimeThenRaced) {
  ClimbRace* sharer = playClear(3);
  ASSERT_NE(sharer, nullptr);
  ASSERT_TRUE(sharer->shownSteps().has_value());
  // Steps and link are both taken now, while the scene that holds the race and the recorder is
  // still loaded.
  const long sharerSteps = *sharer->shownSteps();
  const std::string link = "https://example.test/#climb=" +
                           ClimbLink::encode(world.findFirst<ClimbRecorder>()->climb(3));
  // Level 1 differs from the shared level 3, so the template checked below can only come from the
  // link. Apply runs before the snapshot, so that a late write of this setup is not blamed on
  // watching.
  DataSerializer::SetData(SceneLoader::DataKey::PlayLevel, int32_t{1}, true);
  DataSerializer::Apply();
  const auto before = saves();

  ClimbRequest::open(link);
  world.loadSceneNow("Title");
  idle(2);
  ASSERT_NE(world.findFirst<LinkCard>(), nullptr);
  EXPECT_EQ(world.findFirst<LinkCard>()->line(), "Level 3");
  tap("Watch");
  idle(40);  // the fade
  ASSERT_EQ(world.scenes().activeName(), "GripPlay");
  ClimbRace* watch = world.findFirst<ClimbRace>();
  ASSERT_NE(watch, nullptr);
  EXPECT_EQ(watch->role(), ClimbRace::Role::Watch);
  EXPECT_EQ(world.findFirst<GameController1>()->templateName(), "LevelData/Lv003");
  // Waits at most 1800 frames and stops as soon as a time is shown; the assertion after it tells a
  // finish from a timeout.
  for (int i = 0; i < 60 * 30 && !watch->shownSteps(); ++i) idle(1);
  ASSERT_TRUE(watch->shownSteps().has_value());
  EXPECT_EQ(*watch->shownSteps(), sharerSteps);
  idle(180);  // the panel's reveal
  EXPECT_EQ(saves(), before) << "watching wrote a save";

  tap("Race it");
  idle(40);
  ClimbRace* race = world.findFirst<ClimbRace>();
  ASSERT_NE(race, nullptr);
  EXPECT_EQ(race->role(), ClimbRace::Role::Race);
  ASSERT_NE(race->ghost(), nullptr);
  // The store held 1 until here, so it is the race, not the watching, that moves the play level to
  // 3.
  EXPECT_EQ(SceneLoader::playLevel(), 3);
}

TEST_F(RaceScreens, ABadLinkIsRefusedOnTheTitleAndTouchesNoSave) {
  struct Case {
    std::string link;
    const char* line;
  };
  Climb other = twoTouchClimb(2);
  // The second link is a sound climb whose physics version is one too high, so it must get its own
  // message and not the damaged one. It also has no address before the fragment.
  const Case cases[] = {
      {"https://example.test/#climb=AAAAAAAA", "This climb link is damaged"},
      {"#climb=" + ClimbLink::encode(other, ClimbLink::physicsVersion() + 1),
       "This climb was made by another version of the game"},
  };
  // Gives the store a key file to compare, so the check does not rest on two empty maps.
  DataSerializer::SetData(SceneLoader::DataKey::PlayLevel, int32_t{2}, true);
  const auto before = saves();
  for (const Case& c : cases) {
    ClimbRequest::open(c.link);
    world.loadSceneNow("Title");
    idle(2);
    LinkCard* card = world.findFirst<LinkCard>();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->line(), c.line);
    EXPECT_TRUE(card->isOpen());
    tap("OK");
    idle(2);
    EXPECT_FALSE(card->isOpen());
    EXPECT_EQ(ClimbRequest::pending(), nullptr);
    EXPECT_EQ(saves(), before) << c.line;
  }
}

}  // namespace
}  // namespace handhold::test
