// The jump mode's sounds in the real scene, with the sound output and the vibrator replaced by
// recorders: a fling when the finger lets go, a catch (with a short buzz) when a hand takes a
// rock, the fall once when the climber leaves the band.
#include <gtest/gtest.h>

#include "app/sounds.h"
#include "engine/platform/log.h"
#include "engine/platform/random.h"
#include "jump_play/player_controller.h"
#include "support/game_world.h"

namespace handhold::test {
namespace {

class JumpSounds : public ::testing::Test {
 protected:
  JumpSounds() : files_("jump-sounds") {
    hh::log::setEcho(false);
    hh::log::clear();
    hh::random::seed(1);
    useGameScenes(world);
    world.loadSceneNow("JumpPlay");
    player = world.findFirst<PlayerController>();
  }
  ~JumpSounds() override { hh::log::setEcho(true); }

  void frame(hh::Vec2 at, bool held, bool pressed, bool released) {
    pointerFrame(world, at, held, pressed, released);
  }
  // No finger on the screen; the pointer stays where it last was, as a touch screen's does.
  void idle(int frames, hh::Vec2 at = {270, 640}) {
    for (int i = 0; i < frames; ++i) frame(at, false, false, false);
  }
  // A drag from `from` to `to` over 12 frames, then the finger lets go.
  void fling(hh::Vec2 from, hh::Vec2 to) {
    frame(from, true, true, false);
    for (int i = 1; i <= 12; ++i) frame(from + (to - from) * (i / 12.0f), true, false, false);
    frame(to, false, false, true);
  }
  long count(const std::string& name) const { return sounds.count(name); }

  TestFilesDirectory files_;
  SoundRecorder sounds;
  hh::World world;
  PlayerController* player = nullptr;
};

TEST_F(JumpSounds, AFlingThenACatchThatBuzzes) {
  idle(60);
  EXPECT_TRUE(sounds.played.empty()) << "hanging makes no sound";
  // Pulled down and to the left: thrown up onto a rock above.
  fling({270, 640}, {218.5f, 499});
  idle(1, {218.5f, 499});
  EXPECT_EQ(count("fling"), 1);
  EXPECT_EQ(count("catch"), 0) << "no catch before a unit of travel";
  EXPECT_TRUE(sounds.vibrations.empty());
  idle(240, {218.5f, 499});
  ASSERT_EQ(player->state(), PlayerController::State::Hanging);
  EXPECT_EQ(count("catch"), 1);
  EXPECT_EQ(sounds.vibrations, std::vector<int>{40});
  EXPECT_EQ(count("fall"), 0);
}

TEST_F(JumpSounds, WithVibrationOffTheCatchSoundsButDoesNotBuzz) {
  Sounds::setVibrationOn(world, false);
  idle(60);
  fling({270, 640}, {218.5f, 499});
  idle(240, {218.5f, 499});
  Sounds::setVibrationOn(world, true);
  ASSERT_EQ(player->state(), PlayerController::State::Hanging);
  EXPECT_EQ(count("catch"), 1);
  EXPECT_TRUE(sounds.vibrations.empty());
}

TEST_F(JumpSounds, LeavingTheBandSoundsTheFallOnce) {
  idle(60);
  // Pulled up and to the right: thrown down and to the left, out of the band.
  fling({270, 640}, {370, 692.5f});
  idle(400, {370, 692.5f});
  ASSERT_EQ(player->state(), PlayerController::State::Dead);
  EXPECT_EQ(count("fling"), 1);
  EXPECT_EQ(count("fall"), 1);
  EXPECT_EQ(count("catch"), 0);
}

TEST_F(JumpSounds, ADragInsideTheDeadZonePlaysNothing) {
  idle(30);
  // A 12-pixel drag is no aim: letting go there throws nothing.
  fling({270, 640}, {270, 628});
  idle(30, {270, 628});
  EXPECT_TRUE(sounds.played.empty());
  EXPECT_EQ(player->state(), PlayerController::State::Hanging);
}

}  // namespace
}  // namespace handhold::test
