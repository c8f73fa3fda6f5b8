// The play scene run in-process frame by frame the way the headless runtime runs it, with
// the pointer fed from code, a fresh files directory and a fresh store: on a grip level, or on a
// wall of its own (a day's) built into the play scene.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/scene_loader.h"
#include "engine/assets/loader.h"
#include "engine/core/world.h"
#include "engine/platform/files.h"
#include "engine/platform/log.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/runtime/replay.h"
#include "engine/ui/ui.h"
#include "game_registry.h"
#include "grip_play/game_controller1.h"
#include "store/data_serializer.h"
#include "support/game_world.h"
#include "support/pointer_feed.h"

namespace handhold::test {

class PlayHarness {
 public:
  static constexpr float kFrame = 1.0f / 60.0f;

  explicit PlayHarness(int level, const std::string& tag = "play") : dir_("grip-" + tag) {
    hh::files::setFilesDirectoryOverride(dir_.string());
    DataSerializer::TestHooks::resetInstance();
    DataSerializer::SetData(SceneLoader::DataKey::PlayLevel, int32_t{level}, true);
    useGameScenes(world_);
    world_.loadSceneNow("GripPlay");
  }
  PlayHarness(const hh::Template& wall, const std::string& tag) : dir_("grip-" + tag) {
    hh::files::setFilesDirectoryOverride(dir_.string());
    DataSerializer::TestHooks::resetInstance();
    useGameScenes(world_);
    world_.loadSceneNow("GripPlay");
    hh::assets::instantiate(world_, wall);
  }
  ~PlayHarness() {
    DataSerializer::TestHooks::resetInstance();
    hh::files::setFilesDirectoryOverride("");
  }

  hh::World& world() { return world_; }
  GameController1& controller() { return *world_.findFirst<GameController1>(); }
  double clock() const { return clock_; }

  // One frame with the pointer at `at`, held or not; edges come from the previous frame.
  void frame(hh::Vec2 at, bool down) {
    bool pressed = down && !held_, released = !down && held_;
    held_ = down;
    hh::FrameHooks hooks;
    hooks.input = [&](hh::World& w) {
      clock_ = w.time().unscaledTime - w.time().unscaledDeltaTime;
      hh::test::feedFinger(w.pointer(), at, down, pressed, released);
    };
    world_.frame(kFrame, hooks);
  }
  void idle(int frames) {
    for (int i = 0; i < frames; ++i) frame(last_, false);
  }
  void frameAt(hh::Vec2 at, bool down) {
    last_ = at;
    frame(at, down);
  }

  hh::Vec2 screenOf(hh::Vec3 worldPoint) const {
    hh::Vec3 s = hh::Camera::main(world_)->worldToScreenPoint(worldPoint);
    return {s.x, s.y};
  }
  Grip* grip(Grip::Position p) {
    for (Grip* g : world_.findAll<Grip>())
      if (g->position == p) return g;
    return nullptr;
  }
  Block* hold(const std::string& name) {
    hh::SceneObject* o = world_.findObject(name);
    return o ? o->getComponent<Block>() : nullptr;
  }

 private:
  TempDir dir_;
  hh::World world_;
  bool held_ = false;
  hh::Vec2 last_{};
  double clock_ = 0;
};

}  // namespace handhold::test
