// The pieces a test needs to run the game's real scenes in a world of its own: the component
// types and scene list, a files directory of its own, pointer frames as the runtime feeds
// them, and the sound device and vibrator replaced by recorders.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/loader.h"
#include "engine/audio/audio.h"
#include "engine/audio/haptics.h"
#include "engine/core/world.h"
#include "engine/platform/files.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_system.h"
#include "game_registry.h"
#include "store/data_serializer.h"
#include "support/pointer_feed.h"
#include "support/temp_dir.h"

namespace handhold::test {

// The world loads the game's scenes by name, on a phone-sized screen.
inline void useGameScenes(hh::World& world) {
  hh::registerRenderComponents();
  hh::registerUiComponents();
  registerGameComponents();
  setUpWorld(world);
  world.scenes().setBuildList(buildList());
  world.scenes().builder = hh::assets::buildScene;
  world.screen() = {540, 1080};
}

// One frame at 60 Hz with the finger where and as given.
inline void pointerFrame(hh::World& world, hh::Vec2 at, bool held, bool pressed, bool released) {
  hh::FrameHooks hooks;
  hooks.input = [&](hh::World& w) {
    hh::test::feedFinger(w.pointer(), at, held, pressed, released);
  };
  world.frame(1.0f / 60, hooks);
}

// Frames with the finger up, off every button.
inline void idleFrames(hh::World& world, int frames) {
  for (int i = 0; i < frames; ++i) pointerFrame(world, {0, 0}, false, false, false);
}

// A press and release on the visible button of that label; a failure naming the buttons in view
// when there is none.
inline void tapButton(hh::World& world, const std::string& label) {
  for (const hh::ui::ButtonView& b : hh::ui::visibleButtons(world))
    if (b.label == label) {
      pointerFrame(world, b.screen, true, true, false);
      pointerFrame(world, b.screen, false, false, true);
      return;
    }
  std::string seen;
  for (const hh::ui::ButtonView& b : hh::ui::visibleButtons(world)) seen += b.label + "|";
  ADD_FAILURE() << "no button " << label << " among " << seen;
}

// A fresh files directory and store for the running test, removed with it.
class TestFilesDirectory {
 public:
  explicit TestFilesDirectory(const std::string& tag) : dir_(tag) {
    hh::files::setFilesDirectoryOverride(dir_.string());
    DataSerializer::TestHooks::resetInstance();
  }
  ~TestFilesDirectory() {
    DataSerializer::TestHooks::resetInstance();
    hh::files::setFilesDirectoryOverride("");
  }
  TestFilesDirectory(const TestFilesDirectory&) = delete;
  TestFilesDirectory& operator=(const TestFilesDirectory&) = delete;

  const std::filesystem::path& path() const { return dir_.path(); }

 private:
  handhold::test::TempDir dir_;
};

// While it lives, the sound device and the vibrator are recorders keeping what reached them.
class SoundRecorder {
 public:
  struct Played {
    std::string name;
    float pitch;
  };

  SoundRecorder() {
    hh::audio::setOutput(std::make_unique<Output>(&played, &holds));
    hh::haptics::setVibrator(std::make_unique<Vibrator>(&vibrations));
  }
  ~SoundRecorder() {
    hh::audio::setOutput(nullptr);
    hh::haptics::setVibrator(nullptr);
  }
  SoundRecorder(const SoundRecorder&) = delete;
  SoundRecorder& operator=(const SoundRecorder&) = delete;

  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const Played& p : played) out.push_back(p.name);
    return out;
  }
  long count(const std::string& name) const {
    return std::count_if(played.begin(), played.end(),
                         [&](const Played& p) { return p.name == name; });
  }

  std::vector<Played> played;
  std::vector<bool> holds;      // each hold (true) and let go (false) of the device
  std::vector<int> vibrations;  // each buzz's length in milliseconds

 private:
  class Output final : public hh::audio::Output {
   public:
    Output(std::vector<Played>* log, std::vector<bool>* holds) : log_(log), holds_(holds) {}
    void start(const hh::audio::Sound& s, hh::audio::PlayParams p) override {
      log_->push_back({s.name, p.pitch});
    }
    void hold(bool hold) override { holds_->push_back(hold); }

   private:
    std::vector<Played>* log_;
    std::vector<bool>* holds_;
  };
  class Vibrator final : public hh::haptics::Vibrator {
   public:
    explicit Vibrator(std::vector<int>* log) : log_(log) {}
    void vibrate(float, int ms) override { log_->push_back(ms); }

   private:
    std::vector<int>* log_;
  };
};

}  // namespace handhold::test
