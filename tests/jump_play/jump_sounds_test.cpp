// The jump mode's sounds in the real scene, with the sound output and the vibrator replaced by
// recorders: a fling when the finger lets go, a catch (with a short buzz) when a hand takes a
// rock, the fall once when the climber leaves the band.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/sounds.h"
#include "engine/assets/loader.h"
#include "engine/audio/audio.h"
#include "engine/audio/haptics.h"
#include "engine/core/world.h"
#include "engine/platform/files.h"
#include "engine/platform/log.h"
#include "engine/platform/random.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/ui.h"
#include "game_registry.h"
#include "jump_play/player_controller.h"
#include "store/data_serializer.h"

namespace handhold {
namespace {

namespace fs = std::filesystem;

class RecordingOutput final : public hh::audio::Output {
 public:
  explicit RecordingOutput(std::vector<std::string>* log) : log_(log) {}
  void start(const hh::audio::Sound& s, hh::audio::PlayParams) override { log_->push_back(s.name); }

 private:
  std::vector<std::string>* log_;
};

class RecordingVibrator final : public hh::haptics::Vibrator {
 public:
  explicit RecordingVibrator(std::vector<int>* log) : log_(log) {}
  void vibrate(float, int ms) override { log_->push_back(ms); }

 private:
  std::vector<int>* log_;
};

class JumpSounds : public ::testing::Test {
 protected:
  JumpSounds() {
    dir_ = fs::temp_directory_path() / ("handhold-jump-sounds-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    hh::files::setFilesDirectoryOverride(dir_.string());
    DataSerializer::TestHooks::resetInstance();
    hh::log::setEcho(false);
    hh::log::clear();
    hh::registerRenderComponents();
    hh::registerUiComponents();
    registerGameComponents();
    hh::random::seed(1);
    world.scenes().setBuildList(buildList());
    world.scenes().builder = hh::assets::buildScene;
    world.screen() = {540, 1080};
    hh::audio::setOutput(std::make_unique<RecordingOutput>(&played));
    hh::haptics::setVibrator(std::make_unique<RecordingVibrator>(&vibrations));
    world.loadSceneNow("JumpPlay");
    player = world.findFirst<PlayerController>();
  }
  ~JumpSounds() override {
    hh::audio::setOutput(nullptr);
    hh::haptics::setVibrator(nullptr);
    DataSerializer::TestHooks::resetInstance();
    hh::files::setFilesDirectoryOverride("");
    hh::log::setEcho(true);
    fs::remove_all(dir_);
  }

  void frame(hh::Vec2 at, bool held, bool pressed, bool released) {
    world.frame(1.0f / 60, {.input = [&](hh::World& w) { w.pointer().setFrameState(at, held, pressed, released); },
                            .draw = nullptr});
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
  long count(const std::string& name) const { return std::count(played.begin(), played.end(), name); }

  fs::path dir_;
  hh::World world;
  PlayerController* player = nullptr;
  std::vector<std::string> played;
  std::vector<int> vibrations;
};

TEST_F(JumpSounds, AFlingThenACatchThatBuzzes) {
  idle(60);
  EXPECT_TRUE(played.empty()) << "hanging makes no sound";
  // Pulled down and to the left: thrown up onto a rock above.
  fling({270, 640}, {167, 358});
  idle(1, {167, 358});
  EXPECT_EQ(count("fling"), 1);
  EXPECT_EQ(count("catch"), 0) << "no catch before a unit of travel";
  EXPECT_TRUE(vibrations.empty());
  idle(240, {167, 358});
  ASSERT_EQ(player->state(), PlayerController::State::Hanging);
  EXPECT_EQ(count("catch"), 1);
  EXPECT_EQ(vibrations, std::vector<int>{40});
  EXPECT_EQ(count("fall"), 0);
}

TEST_F(JumpSounds, LeavingTheBandSoundsTheFallOnce) {
  idle(60);
  // Pulled up and to the right: thrown down and to the left, out of the band.
  fling({270, 640}, {452, 745});
  idle(400, {452, 745});
  ASSERT_EQ(player->state(), PlayerController::State::Dead);
  EXPECT_EQ(count("fling"), 1);
  EXPECT_EQ(count("fall"), 1);
  EXPECT_EQ(count("catch"), 0);
}

TEST_F(JumpSounds, ADragInsideTheDeadZonePlaysNothing) {
  idle(30);
  // A 25-pixel drag is no aim: letting go there throws nothing.
  fling({270, 640}, {270, 615});
  idle(30, {270, 615});
  EXPECT_TRUE(played.empty());
  EXPECT_EQ(player->state(), PlayerController::State::Hanging);
}

}  // namespace
}  // namespace handhold
