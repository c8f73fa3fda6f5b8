// The ghost of the best: once a level is cleared, playing it again shows the best climb in a
// world of its own, one step of its clock per step of the level's, and the player's climb is
// the same to the bit, holds and sounds too, as without it. The setting turns it off.
#include "grip_play/ghost.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/best_climbs.h"
#include "app/ghost_setting.h"
#include "app/scene_loader.h"
#include "engine/physics/physics.h"
#include "engine/platform/log.h"
#include "engine/render/draw_list.h"
#include "engine/render/mesh_renderer.h"
#include "grip_play/climb_race.h"
#include "grip_play/climb_recorder.h"
#include "grip_play/game_controller1.h"
#include "store/data_serializer.h"
#include "support/game_world.h"
#include "support/replay_pace.h"

namespace handhold::test {
namespace {

std::string clearFile(int level) {
  char file[32];
  std::snprintf(file, sizeof file, "lv%03d-clear.json", level);
  return file;
}

// Every body's pose and every hold's look after a frame: what the player sees of the climb.
struct Snapshot {
  std::vector<float> numbers;
  std::vector<const void*> holdLooks;
  bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(hh::World& world) {
  Snapshot s;
  for (hh::RigidBody* rb : world.findAll<hh::RigidBody>()) {
    const hh::Vec3 p = rb->position();
    const hh::Quat q = rb->rotation();
    s.numbers.insert(s.numbers.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
  }
  for (Block* b : world.findAll<Block>())
    s.holdLooks.push_back(b->meshRenderer ? b->meshRenderer->material().get() : nullptr);
  return s;
}

struct Played {
  std::vector<Snapshot> frames;
  std::vector<std::string> sounds;
  std::vector<long> levelSteps, ghostSteps;
  bool ghost = false;
  std::optional<long> ghostClear;
  size_t guests = 0;
};

// Plays the level's clear replay in a fresh scene, as the game would.
Played play(int level) {
  SoundRecorder sound;
  hh::World world;
  useGameScenes(world);
  DataSerializer::SetData(SceneLoader::DataKey::PlayLevel, int32_t{level}, true);
  world.loadSceneNow("GripPlay");
  const hh::Replay replay = shippedReplay(clearFile(level));
  hh::ReplayPlayer player(replay);
  hh::FrameHooks hooks;
  hooks.input = [&](hh::World& w) {
    player.advance(w.time().unscaledTime - w.time().unscaledDeltaTime, w.time().unscaledDeltaTime,
                   w.pointer());
  };
  Played out;
  while (world.time().unscaledTime < replay.duration() + 2.0) {
    world.frame(1.0f / 60, hooks);
    out.frames.push_back(snapshot(world));
    ClimbRace* race = world.findFirst<ClimbRace>();
    ClimbRecorder* clock = world.findFirst<ClimbRecorder>();
    if (race && race->ghost() && clock && !race->ghost()->run().over()) {
      out.levelSteps.push_back(clock->steps());
      out.ghostSteps.push_back(race->ghost()->run().steps());
    }
  }
  ClimbRace* race = world.findFirst<ClimbRace>();
  out.ghost = race && race->ghost();
  if (out.ghost) out.ghostClear = race->ghost()->run().clearSteps();
  if (auto* g = world.system<hh::render::GuestBodies>()) out.guests = g->guests.size();
  out.sounds = sound.names();
  return out;
}

class GhostOfTheBest : public ::testing::TestWithParam<int> {
 protected:
  GhostOfTheBest() : files_("ghost") { hh::log::setEcho(false); }
  ~GhostOfTheBest() override { hh::log::setEcho(true); }
  TestFilesDirectory files_;
};

TEST_P(GhostOfTheBest, KeepsStepAndLeavesThePlayersClimbAsItWas) {
  const int level = GetParam();
  const Played first = play(level);
  EXPECT_FALSE(first.ghost);  // nothing cleared yet
  hh::World w;
  const auto best = BestClimbs::read(w, level);
  ASSERT_TRUE(best.has_value());

  const Played second = play(level);
  ASSERT_TRUE(second.ghost);
  EXPECT_EQ(second.guests, 1u);
  // In step at every frame while it plays, and it clears where the best did.
  ASSERT_FALSE(second.levelSteps.empty());
  EXPECT_EQ(second.levelSteps, second.ghostSteps);
  EXPECT_EQ(second.ghostClear, std::optional<long>(best->steps));
  // The player's world is the same to the bit with the ghost beside it: bodies, holds, sounds.
  ASSERT_EQ(first.frames.size(), second.frames.size());
  for (size_t i = 0; i < first.frames.size(); ++i)
    ASSERT_TRUE(first.frames[i] == second.frames[i]) << "frame " << i;
  EXPECT_EQ(first.sounds, second.sounds);

  hh::World settings;
  GhostSetting::setOn(settings, false);
  EXPECT_FALSE(play(level).ghost);
}

INSTANTIATE_TEST_SUITE_P(Levels, GhostOfTheBest, ::testing::Values(1, 3),
                         [](const auto& info) { return "lv" + std::to_string(info.param); });

TEST(GhostOfTheBestReplayed, ABestOfOtherPhysicsIsPlayedAgainToItsTime) {
  TestFilesDirectory files("ghost-physics");
  hh::log::setEcho(false);
  play(2);
  hh::World w;
  const auto best = BestClimbs::read(w, 2);
  ASSERT_TRUE(best.has_value());
  // The same climb, as an older game would have kept it.
  const Climb climb = *ClimbLink::decode(best->code).climb;
  DataSerializer::SetData(BestClimbs::key(2),
                          "5 " + ClimbLink::encode(climb, ClimbLink::physicsVersion() + 7), true);
  DataSerializer::TestHooks::resetInstance();
  const auto again = BestClimbs::read(w, 2);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->steps, best->steps);
  EXPECT_EQ(ClimbLink::physicsOf(again->code), ClimbLink::physicsVersion());
  hh::log::setEcho(true);
}

}  // namespace
}  // namespace handhold::test
