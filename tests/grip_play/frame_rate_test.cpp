// The same touches give the same climb at any frame rate: each level's winning replay, played
// with frame deltas from 1/60 s to 1/10 s (a slow phone, a throttled page), still wins.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/scene_loader.h"
#include "engine/platform/log.h"
#include "grip_play/game_controller1.h"
#include "store/data_serializer.h"
#include "support/game_world.h"
#include "support/replay_pace.h"

namespace handhold::test {
namespace {

struct Case {
  int level;
  Pace pace;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << "level " << c.level << " at " << c.pace.name;
}

std::vector<Case> cases() {
  std::vector<Case> out;
  for (const Pace& p : paces())
    for (int n = 1; n <= 5; ++n) out.push_back({n, p});
  return out;
}

class GripFrameRate : public ::testing::TestWithParam<Case> {
 protected:
  GripFrameRate() : files_("grip-frame-rate") { hh::log::setEcho(false); }
  ~GripFrameRate() override { hh::log::setEcho(true); }
  TestFilesDirectory files_;
};

TEST_P(GripFrameRate, TheClearReplayStillWins) {
  const Case& c = GetParam();
  char file[32];
  std::snprintf(file, sizeof file, "lv%03d-clear.json", c.level);
  hh::World world;
  useGameScenes(world);
  DataSerializer::SetData(SceneLoader::DataKey::PlayLevel, int32_t{c.level}, true);
  world.loadSceneNow("GripPlay");
  playAtPace(world, shippedReplay(file), c.pace);
  GameController1* game = world.findFirst<GameController1>();
  ASSERT_NE(game, nullptr);
  EXPECT_TRUE(game->isCleared);
  EXPECT_FALSE(game->isDead);
}

INSTANTIATE_TEST_SUITE_P(Replays, GripFrameRate, ::testing::ValuesIn(cases()),
                         [](const auto& info) {
                           return testName("lv" + std::to_string(info.param.level) + "_" +
                                           info.param.pace.name);
                         });

}  // namespace
}  // namespace handhold::test
