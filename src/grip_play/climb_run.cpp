#include "grip_play/climb_run.h"

#include "app/pause_menu.h"
#include "app/sandbox.h"
#include "engine/assets/loader.h"
#include "engine/physics/physics.h"
#include "grip_play/climb_recorder.h"
#include "grip_play/game_controller1.h"
#include "grip_play/grip_physics.h"

namespace handhold {

namespace {
constexpr const char* kScene = "GripPlay";
}

ClimbRun::ClimbRun(const Climb& climb, std::shared_ptr<const hh::Template> wall)
    : world_(std::make_unique<hh::World>()),
      player_(climb.replay),
      touchesEnd_(climb.replay.duration()) {
  hh::World& w = *world_;
  Sandbox::enter(w, climb.level);
  GripPhysics::nameLayers(w);
  w.addSystem(std::make_unique<hh::PhysicsWorld>());
  w.scenes().setBuildList({kScene});
  w.scenes().builder = hh::assets::buildScene;
  const auto screen = climb.replay.screen.value_or(std::make_pair(540, 1080));
  w.screen() = {screen.first, screen.second};
  w.loadSceneNow(kScene);
  // Before the controller's first frame, which takes the level the scene holds.
  if (wall) hh::assets::instantiate(w, *wall);
  // A pause the player took is no step of the climb: its tap must not stop this world.
  if (PauseMenu* pause = PauseMenu::of(w)) pause->object().setActive(false);
  game_ = w.findFirst<GameController1>();
}

ClimbRun::~ClimbRun() = default;

void ClimbRun::frame() {
  hh::FrameHooks hooks;
  hooks.input = [this](hh::World& w) {
    player_.advance(w.time().unscaledTime - w.time().unscaledDeltaTime, w.time().unscaledDeltaTime,
                    w.pointer());
  };
  world_->frame(kFrameSeconds, hooks);
  if (!clock_) clock_ = world_->findFirst<ClimbRecorder>();
}

void ClimbRun::stepTo(long steps) {
  while (this->steps() < steps && !pastTail()) frame();
}

long ClimbRun::steps() const {
  return clock_ ? clock_->steps() : 0;
}

std::optional<long> ClimbRun::clearSteps() const {
  return clock_ ? clock_->clearSteps() : std::nullopt;
}

bool ClimbRun::fallen() const {
  return game_ && game_->isDead && !game_->isCleared;
}

bool ClimbRun::over() const {
  return clearSteps() || fallen() || pastTail();
}

bool ClimbRun::pastTail() const {
  return world_->time().unscaledTime > touchesEnd_ + kTailSeconds;
}

std::optional<long> ClimbRun::clearTime(const Climb& climb,
                                        std::shared_ptr<const hh::Template> wall) {
  if (climb.mode == Climb::Mode::Jump || (climb.mode != Climb::Mode::Grip && !wall))
    return std::nullopt;
  ClimbRun run(climb, std::move(wall));
  while (!run.over()) run.frame();
  return run.clearSteps();
}

}  // namespace handhold
