// The jump mode's real scene, loaded in-process with a seeded wall, and frames with no finger
// on the screen.
#pragma once

#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "engine/platform/random.h"
#include "jump_play/game_controller.h"
#include "jump_play/player_controller.h"
#include "support/game_world.h"
#include "support/pointer_feed.h"

namespace handhold::test {

class JumpScene {
 public:
  JumpScene() {
    hh::log::setEcho(false);
    hh::log::clear();
    hh::random::seed(1);
    useGameScenes(world);
    world.loadSceneNow("JumpPlay");
    game = world.findFirst<GameController>();
    player = world.findFirst<PlayerController>();
  }
  ~JumpScene() { hh::log::setEcho(true); }
  JumpScene(const JumpScene&) = delete;
  JumpScene& operator=(const JumpScene&) = delete;

  // Frames at 60 Hz.
  void idle(int frames) { run(frames, 1.0f / 60); }
  // One physics step per frame.
  void steps(int n) { run(n, world.time().fixedDeltaTime); }

  TestFilesDirectory files{"jump-scene"};  // the best height and the hint are stored
  hh::World world;
  GameController* game = nullptr;
  PlayerController* player = nullptr;

 private:
  void run(int frames, float delta) {
    hh::FrameHooks hooks;
    hooks.input = [](hh::World& w) {
      hh::test::feedFinger(w.pointer(), {0, 0}, false, false, false);
    };
    for (int i = 0; i < frames; ++i) world.frame(delta, hooks);
  }
};

}  // namespace handhold::test
