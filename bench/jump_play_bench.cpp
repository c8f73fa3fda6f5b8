// Jump mode. Targets: building a 10 x 40 x 2 wall (580 quads) under 2 ms; the whole
// wall-building step (builders, mesh with normals, triangle-mesh collider) for the scene's wall
// well inside a frame; headless play of the jump scene under 1 ms of CPU per frame at the 99th
// percentile.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/loader.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/platform/log.h"
#include "engine/platform/random.h"
#include "engine/render/mesh_renderer.h"
#include "engine/runtime/presenter.h"
#include "engine/runtime/replay.h"
#include "engine/ui/ui.h"
#include "game_registry.h"
#include "jump_play/player_controller.h"
#include "jump_play/random_wall.h"
#include "jump_play/wall_builder.h"

namespace {

void BM_BuildWall(benchmark::State& state) {
  const hh::Int3 size{static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)),
                      static_cast<int32_t>(state.range(2))};
  hh::random::seed(1);
  for (auto _ : state) {
    handhold::RandomWall::WallMesh mesh = handhold::RandomWall::build(size);
    benchmark::DoNotOptimize(mesh.vertices.data());
  }
}
BENCHMARK(BM_BuildWall)->Args({10, 40, 2})->Args({30, 100, 5})->Unit(benchmark::kMicrosecond);

// The step as the scene runs it when the wall object is created: builders, render mesh with
// normals and texture coordinates, and the triangle-mesh collider in a live physics world.
void BM_WallBuildingStep(benchmark::State& state) {
  const hh::Int3 size{static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)),
                      static_cast<int32_t>(state.range(2))};
  hh::random::seed(1);
  hh::World world;
  world.addSystem(std::make_unique<hh::PhysicsWorld>());
  hh::SceneObject& o = world.createObject("Wall");
  o.transform().setPosition({-5, -8, 0});
  o.attach(std::make_unique<handhold::RandomWall>()).size = size;
  o.createComponent(*o.getComponent<handhold::RandomWall>());
  auto& builder = o.addComponent<handhold::WallBuilder>();
  for (auto _ : state) {
    builder.build();
    benchmark::DoNotOptimize(builder.mesh().get());
  }
}
BENCHMARK(BM_WallBuildingStep)->Args({10, 40, 2})->Args({10, 48, 2})->Unit(benchmark::kMicrosecond);

// Each jump replay played frame by frame the way the headless runtime plays it, seed 1. Fails
// the run unless the fling ends as its replay says.
void BM_JumpReplayFrames(benchmark::State& state) {
  const bool catchReplay = state.range(0) == 0;
  hh::log::setEcho(false);
  hh::registerRenderComponents();
  hh::registerUiComponents();
  handhold::registerGameComponents();
  const hh::Replay replay = hh::Replay::load(std::string(HANDHOLD_ASSET_DIR) + "/replays/" +
                                             (catchReplay ? "jump-catch.json" : "jump-fall.json"));
  std::vector<double> frameMicros;
  double simulated = 0, wall = 0;
  for (auto _ : state) {
    state.PauseTiming();
    hh::random::seed(1);
    auto world = std::make_unique<hh::World>();
    world->scenes().setBuildList(handhold::buildList());
    world->scenes().builder = hh::assets::buildScene;
    world->screen() = {540, 1080};
    world->loadSceneNow("JumpPlay");
    hh::ReplayPlayer player(replay);
    hh::InputFrame input;
    const int frames = static_cast<int>((replay.duration() + 1.0) * 60);
    state.ResumeTiming();

    const auto runStart = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) {
      const auto t0 = std::chrono::steady_clock::now();
      input.pressed = input.released = false;
      world->beginFrame(1.0f / 60.0f);
      player.advance(world->time().unscaledTime - world->time().unscaledDeltaTime, input);
      world->pointer().setFrameState(input.position, input.held, input.pressed, input.released);
      world->runPhysicsSteps();
      hh::ui::processPointer(*world);
      world->runFrameStep();
      world->endFrame();
      frameMicros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - runStart).count();
    simulated += frames / 60.0;

    state.PauseTiming();
    const handhold::PlayerController* climber = world->findFirst<handhold::PlayerController>();
    const auto want = catchReplay ? handhold::PlayerController::State::Hanging : handhold::PlayerController::State::Dead;
    if (!climber || climber->state() != want) {
      state.SkipWithError("the fling did not end as its replay says");
      break;
    }
    state.counters["frames"] = frames;
    world.reset();
    state.ResumeTiming();
  }
  if (frameMicros.empty()) return;
  std::sort(frameMicros.begin(), frameMicros.end());
  auto at = [&](double q) { return frameMicros[static_cast<size_t>(q * static_cast<double>(frameMicros.size() - 1))]; };
  state.counters["frame_us_median"] = at(0.5);
  state.counters["frame_us_p99"] = at(0.99);
  state.counters["frame_us_max"] = frameMicros.back();
  state.counters["realtime_x"] = simulated / wall;
}
BENCHMARK(BM_JumpReplayFrames)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
