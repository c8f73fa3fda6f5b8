// Jump mode. Targets: building a 10 x 40 x 2 wall (580 quads) under 2 ms; the whole
// wall-building step (builders, mesh with normals, triangle-mesh collider) for the scene's wall
// well inside a frame; headless play of the jump scene under 1 ms of CPU per frame at the 99th
// percentile.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/platform/random.h"
#include "jump_play/player_controller.h"
#include "jump_play/random_wall.h"
#include "jump_play/wall_builder.h"
#include "replay_run.h"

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
  handhold::bench::registerEverything();
  const hh::Replay replay =
      handhold::bench::loadReplay(catchReplay ? "jump-catch.json" : "jump-fall.json");
  std::vector<double> frameMicros;
  double simulated = 0, wall = 0;
  for (auto _ : state) {
    state.PauseTiming();
    hh::random::seed(1);
    auto run = std::make_unique<handhold::bench::ReplayRun>("JumpPlay", replay);
    state.ResumeTiming();

    wall += run->play(frameMicros);
    simulated += run->simulatedSeconds();

    state.PauseTiming();
    const handhold::PlayerController* climber =
        run->world().findFirst<handhold::PlayerController>();
    const auto want = catchReplay ? handhold::PlayerController::State::Hanging
                                  : handhold::PlayerController::State::Dead;
    if (!climber || climber->state() != want) {
      state.SkipWithError("the fling did not end as its replay says");
      break;
    }
    state.counters["frames"] = run->frames();
    run.reset();
    state.ResumeTiming();
  }
  handhold::bench::reportFrames(state, std::move(frameMicros), simulated, wall);
}
BENCHMARK(BM_JumpReplayFrames)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
