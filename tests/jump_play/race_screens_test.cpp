// What the player sees of a jump race, on the real scenes: Share once a run is over, a shared
// jump run opened on the title, watched to its end with the sharer's height (played again), then
// raced on the same wall with it as the ghost; nothing of it reaches the saves before the race.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "app/best_climbs.h"
#include "app/climb_request.h"
#include "app/link_card.h"
#include "engine/platform/log.h"
#include "engine/platform/random.h"
#include "engine/ui/ui.h"
#include "jump_play/jump_race.h"
#include "jump_play/jump_recorder.h"
#include "jump_play/wall_builder.h"
#include "store/data_serializer.h"
#include "support/game_world.h"
#include "support/replay_files.h"
#include "support/replay_pace.h"

namespace handhold::test {
namespace {

namespace fs = std::filesystem;

class JumpRaceScreens : public ::testing::Test {
 protected:
  JumpRaceScreens() : files_("jump-race-screens") {
    hh::log::setEcho(false);
    useGameScenes(world);
  }
  ~JumpRaceScreens() override {
    ClimbRequest::clear();
    hh::log::setEcho(true);
  }
  void idle(int frames) { idleFrames(world, frames); }
  bool shows(const std::string& label) {
    for (const hh::ui::ButtonView& b : hh::ui::visibleButtons(world))
      if (b.label == label) return true;
    return false;
  }
  void tap(const std::string& label) { tapButton(world, label); }
  std::map<std::string, std::string> saves() const {
    std::map<std::string, std::string> out;
    const fs::path dir = files_.path() / "serialize_data";
    if (!fs::exists(dir)) return out;
    for (const auto& e : fs::directory_iterator(dir))
      out[e.path().filename().string()] = readText(e.path().string());
    return out;
  }

  TestFilesDirectory files_;
  hh::World world;
};

TEST_F(JumpRaceScreens, ASharedRunIsWatchedToTheSharersHeightThenRacedOnItsWall) {
  // The sharer: a catch on the wall of seed 977, played to its end.
  hh::random::seed(977);
  world.loadSceneNow("JumpPlay");
  EXPECT_FALSE(shows("Share")) << "nothing to share before the run is over";
  playAtPace(world, shippedReplay("jump-catch.json"), paces().front());
  JumpRace* sharer = world.findFirst<JumpRace>();
  EXPECT_FALSE(shows("Share")) << "hanging on a rock, the run goes on";
  sharer->finish();  // as leaving ends it
  ASSERT_EQ(sharer->shownMillimetres(), std::optional<long>(4687));
  EXPECT_TRUE(shows("Share"));
  const std::string link =
      "https://example.test/#climb=" + ClimbLink::encode(world.findFirst<JumpRecorder>()->climb());
  // Another player's store, on another first wall.
  DataSerializer::ClearAllData();
  DataSerializer::Apply();
  const auto before = saves();
  hh::random::seed(5);

  ClimbRequest::open(link);
  world.loadSceneNow("Title");
  idle(2);
  ASSERT_NE(world.findFirst<LinkCard>(), nullptr);
  EXPECT_EQ(world.findFirst<LinkCard>()->line(), "Jump");
  tap("Watch");
  idle(40);  // the fade
  ASSERT_EQ(world.scenes().activeName(), "JumpPlay");
  EXPECT_EQ(world.findFirst<WallBuilder>()->seed(), 977u) << "the sharer's wall";
  JumpRace* watch = world.findFirst<JumpRace>();
  ASSERT_NE(watch, nullptr);
  EXPECT_EQ(watch->role(), JumpRace::Role::Watch);
  for (int i = 0; i < 60 * 30 && !watch->shownMillimetres(); ++i) idle(1);
  ASSERT_EQ(watch->shownMillimetres(), std::optional<long>(4687));
  EXPECT_TRUE(shows("Race it"));
  EXPECT_EQ(saves(), before) << "watching wrote a save";

  tap("Race it");
  idle(40);
  JumpRace* race = world.findFirst<JumpRace>();
  ASSERT_NE(race, nullptr);
  EXPECT_EQ(race->role(), JumpRace::Role::Race);
  ASSERT_NE(race->ghost(), nullptr);
  EXPECT_EQ(world.findFirst<WallBuilder>()->seed(), 977u) << "raced on the same wall";
  EXPECT_EQ(ClimbRequest::pending(), nullptr) << "the race took the link";
}

}  // namespace
}  // namespace handhold::test
