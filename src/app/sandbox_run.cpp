#include "app/sandbox_run.h"

#include "app/app_info.h"
#include "app/pause_menu.h"
#include "app/sandbox.h"
#include "engine/assets/loader.h"
#include "engine/physics/physics.h"

namespace handhold {

SandboxRun::SandboxRun(const std::string& scene, const Climb& climb, void (*nameLayers)(hh::World&),
                       std::shared_ptr<const hh::Template> placed)
    : world_(std::make_unique<hh::World>()),
      player_(climb.replay),
      touchesEnd_(climb.replay.duration()) {
  hh::World& w = *world_;
  Sandbox::enter(w, climb.level, climb.seed);
  nameLayers(w);
  w.addSystem(std::make_unique<hh::PhysicsWorld>());
  w.scenes().setBuildList({scene});
  w.scenes().builder = hh::assets::buildScene;
  const auto screen = climb.replay.screen.value_or(std::make_pair(kDesignWidth, kDesignHeight));
  w.screen() = {screen.first, screen.second};
  w.loadSceneNow(scene);
  // Before the scene's first frame, in which its controller takes what the scene holds.
  if (placed) hh::assets::instantiate(w, *placed);
  // A pause the player took is no step of the climb: its tap must not stop this world.
  if (PauseMenu* pause = PauseMenu::of(w)) pause->object().setActive(false);
}

SandboxRun::~SandboxRun() = default;

void SandboxRun::frame() {
  hh::FrameHooks hooks;
  hooks.input = [this](hh::World& w) {
    player_.advance(w.time().unscaledTime - w.time().unscaledDeltaTime, w.time().unscaledDeltaTime,
                    w.pointer());
  };
  world_->frame(kFrameSeconds, hooks);
}

bool SandboxRun::pastTail() const {
  return world_->time().unscaledTime > touchesEnd_ + kTailSeconds;
}

}  // namespace handhold
