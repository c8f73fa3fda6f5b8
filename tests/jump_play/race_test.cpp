// The jump run as a race: a run keeps its climb with the seed of the wall it was played on, so
// played again it climbs to the same height on the same wall; the best-height run is kept; the
// next run shows its ghost, one step of its clock per step of the run's, and the player's run
// is the same to the bit, sounds too, as without it. The setting turns the ghost off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/best_climbs.h"
#include "app/ghost_setting.h"
#include "engine/physics/physics.h"
#include "engine/platform/log.h"
#include "engine/platform/random.h"
#include "engine/render/draw_list.h"
#include "jump_play/game_controller.h"
#include "jump_play/jump_ghost.h"
#include "jump_play/jump_race.h"
#include "jump_play/jump_recorder.h"
#include "jump_play/jump_run.h"
#include "jump_play/wall_builder.h"
#include "support/game_world.h"
#include "support/replay_pace.h"

namespace handhold::test {
namespace {

struct Played {
  std::vector<std::vector<float>> frames;  // every body's pose, each frame
  std::vector<std::string> sounds;
  std::vector<long> runSteps, ghostSteps;
  bool ghost = false;
  float height = 0;
  std::optional<long> kept;  // the race's height, played again
  std::optional<Climb> climb;
  std::vector<hh::Vec3> wall;
};

std::vector<float> poses(hh::World& world) {
  std::vector<float> out;
  for (hh::RigidBody* rb : world.findAll<hh::RigidBody>()) {
    const hh::Vec3 p = rb->position();
    const hh::Quat q = rb->rotation();
    out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
  }
  return out;
}

// Plays a shipped jump replay in a fresh scene on the wall of `seed`, as the game would, to
// two seconds past its end, and leaves the scene.
Played play(const std::string& file, uint64_t seed) {
  SoundRecorder sound;
  Played out;
  {
    hh::World world;
    useGameScenes(world);
    hh::random::seed(seed);
    world.loadSceneNow("JumpPlay");
    const hh::Replay replay = shippedReplay(file);
    hh::ReplayPlayer player(replay);
    hh::FrameHooks hooks;
    hooks.input = [&](hh::World& w) {
      player.advance(w.time().unscaledTime - w.time().unscaledDeltaTime, w.time().unscaledDeltaTime,
                     w.pointer());
    };
    while (world.time().unscaledTime < replay.duration() + 2.0) {
      world.frame(1.0f / 60, hooks);
      out.frames.push_back(poses(world));
      JumpRace* race = world.findFirst<JumpRace>();
      JumpRecorder* clock = world.findFirst<JumpRecorder>();
      if (race && race->ghost() && clock && !race->ghost()->run().over()) {
        out.runSteps.push_back(clock->steps());
        out.ghostSteps.push_back(race->ghost()->run().steps());
      }
    }
    JumpRace* race = world.findFirst<JumpRace>();
    out.ghost = race && race->ghost();
    out.height = world.findFirst<GameController>()->height();
    out.climb = world.findFirst<JumpRecorder>()->climb();
    out.wall = world.findFirst<WallBuilder>()->mesh()->vertices();
    race->finish();
    out.kept = race->shownMillimetres();
  }
  out.sounds = sound.names();
  return out;
}

class JumpRaceTest : public ::testing::Test {
 protected:
  JumpRaceTest() : files_("jump-race") { hh::log::setEcho(false); }
  ~JumpRaceTest() override { hh::log::setEcho(true); }
  TestFilesDirectory files_;
};

// On the first wall of --seed 1, on another seed's, and the retry's second wall.
TEST_F(JumpRaceTest, ARunPlayedAgainClimbsToItsHeightOnItsOwnWall) {
  struct Case {
    const char* file;
    uint64_t seed;
    long millimetres;  // played live
  } cases[] = {{"jump-to-top.json", 1, 23889},
               {"jump-catch.json", 1, 4687},
               {"jump-catch.json", 977, 4687},
               {"jump-timid.json", 1, 96}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " seed " + std::to_string(c.seed));
    const Played live = play(c.file, c.seed);
    ASSERT_TRUE(live.climb.has_value());
    EXPECT_EQ(live.climb->seed, c.seed) << "the first wall after --seed N is N's";
    EXPECT_EQ(JumpBestClimb::millimetres(live.height), c.millimetres);
    EXPECT_EQ(live.kept, std::optional<long>(c.millimetres));
    // The wall it plays again on is the run's own, and another seed's is another wall.
    JumpRun again(*live.climb);
    EXPECT_EQ(again.world().findFirst<WallBuilder>()->mesh()->vertices(), live.wall);
    Climb other = *live.climb;
    other.seed += 1;
    JumpRun elsewhere(other);
    EXPECT_NE(elsewhere.world().findFirst<WallBuilder>()->mesh()->vertices(), live.wall);
    EXPECT_EQ(JumpRun::heightOf(*live.climb), std::optional<long>(c.millimetres));
  }
}

TEST_F(JumpRaceTest, TheNextRunRacesTheBestsGhostInStepAndUntouched) {
  const Played first = play("jump-to-top.json", 1);
  EXPECT_FALSE(first.ghost) << "nothing kept yet";
  hh::World w;
  const auto best = JumpBestClimb::read(w);
  ASSERT_TRUE(best.has_value());
  EXPECT_EQ(best->millimetres, 23889);

  const Played second = play("jump-to-top.json", 1);
  ASSERT_TRUE(second.ghost);
  ASSERT_FALSE(second.runSteps.empty());
  EXPECT_EQ(second.runSteps, second.ghostSteps);
  // The player's world is the same to the bit with the ghost beside it, and so are its sounds.
  ASSERT_EQ(first.frames.size(), second.frames.size());
  for (size_t i = 0; i < first.frames.size(); ++i)
    ASSERT_EQ(first.frames[i], second.frames[i]) << "frame " << i;
  EXPECT_EQ(first.sounds, second.sounds);
  EXPECT_FALSE(first.sounds.empty());

  // A lower run keeps the best's climb.
  play("jump-catch.json", 1);
  EXPECT_EQ(JumpBestClimb::read(w)->code, best->code);

  GhostSetting::setOn(w, false);
  EXPECT_FALSE(play("jump-catch.json", 1).ghost);
}

// The ghost's world is drawn through the player's camera, and taken off the list with it.
TEST_F(JumpRaceTest, TheGhostIsAGuestOfThePlayersDrawingWhileItLives) {
  hh::World host;
  const Played live = play("jump-catch.json", 1);
  {
    JumpGhost ghost(host, *live.climb);
    const auto& guests = hh::render::GuestBodies::of(host).guests;
    ASSERT_EQ(guests.size(), 1u);
    EXPECT_EQ(guests[0].world, &ghost.run().world());
    EXPECT_EQ(guests[0].root->name(), "Climber");
  }
  EXPECT_TRUE(hh::render::GuestBodies::of(host).guests.empty());
}

}  // namespace
}  // namespace handhold::test
