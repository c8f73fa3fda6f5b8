// The same flings give the same climb at any frame rate: each winning jump replay, played with
// frame deltas from 1/60 s to 1/10 s, still ends with the climber hanging higher than it began.
#include <gtest/gtest.h>

#include <string>

#include "engine/platform/log.h"
#include "engine/platform/random.h"
#include "jump_play/player_controller.h"
#include "support/game_world.h"
#include "support/replay_pace.h"

namespace handhold::test {
namespace {

struct Case {
  std::string replay;
  Pace pace;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.replay << " at " << c.pace.name;
}

std::vector<Case> cases() {
  std::vector<Case> out;
  for (const Pace& p : paces())
    for (const char* file : {"jump-catch.json", "jump-preview-catch.json", "jump-to-top.json"})
      out.push_back({file, p});
  return out;
}

class JumpFrameRate : public ::testing::TestWithParam<Case> {
 protected:
  JumpFrameRate() : files_("jump-frame-rate") { hh::log::setEcho(false); }
  ~JumpFrameRate() override { hh::log::setEcho(true); }
  TestFilesDirectory files_;
};

TEST_P(JumpFrameRate, TheReplayStillCatchesHigher) {
  const Case& c = GetParam();
  hh::World world;
  useGameScenes(world);
  hh::random::seed(1);  // the wall the replays were aimed at
  world.loadSceneNow("JumpPlay");
  PlayerController* player = world.findFirst<PlayerController>();
  ASSERT_NE(player, nullptr);
  const float startY = player->getPosition().y;
  playAtPace(world, shippedReplay(c.replay), c.pace);
  EXPECT_EQ(player->state(), PlayerController::State::Hanging);
  EXPECT_GT(player->getPosition().y, startY + 1) << "caught a rock higher than the start";
}

INSTANTIATE_TEST_SUITE_P(Replays, JumpFrameRate, ::testing::ValuesIn(cases()),
                         [](const auto& info) {
                           return testName(
                               info.param.replay.substr(0, info.param.replay.find('.')) + "_" +
                               info.param.pace.name);
                         });

}  // namespace
}  // namespace handhold::test
