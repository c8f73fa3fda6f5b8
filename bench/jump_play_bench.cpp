// Jump mode. Targets: building a 10 x 40 x 2 wall (580 quads) under 2 ms; the whole
// wall-building step (builders, mesh with normals, triangle-mesh collider) for the scene's wall
// well inside a frame; headless play of the jump scene under 1 ms of CPU per frame at the 99th
// percentile.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/best_climbs.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/platform/files.h"
#include "engine/platform/random.h"
#include "jump_play/jump_race.h"
#include "jump_play/jump_recorder.h"
#include "jump_play/player_controller.h"
#include "jump_play/random_wall.h"
#include "jump_play/wall_builder.h"
#include "replay_run.h"
#include "store/data_serializer.h"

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

// The best-height run of a replay, as the store keeps it: played once, its race kept it.
std::string bestOf(const hh::Replay& replay) {
  hh::random::seed(1);
  handhold::bench::ReplayRun run("JumpPlay", replay);
  std::vector<double> ignored;
  run.play(ignored, false);
  auto* race = run.world().findFirst<handhold::JumpRace>();
  auto* clock = run.world().findFirst<handhold::JumpRecorder>();
  if (!race || !clock) return "";
  race->finish();
  if (!race->shownMillimetres() || *race->shownMillimetres() == 0) return "";
  return handhold::JumpBestClimb::text(
      {*race->shownMillimetres(), handhold::ClimbLink::encode(clock->climb())});
}

// Each jump replay played frame by frame the way the headless runtime plays it, seed 1: the
// catch, the fall, and the climb to the top (first argument 0, 1, 2); a second argument of 1
// races the ghost of that same run, kept as the best. Fails the run unless the fling ends as
// its replay says.
void BM_JumpReplayFrames(benchmark::State& state) {
  using State = handhold::PlayerController::State;
  struct Replay {
    const char* file;
    State end;
  };
  const Replay replays[] = {{"jump-catch.json", State::Hanging},
                            {"jump-fall.json", State::Dead},
                            {"jump-to-top.json", State::Hanging}};
  const Replay& which = replays[state.range(0)];
  const bool ghost = state.range(1) != 0;
  handhold::bench::registerEverything();
  const hh::Replay replay = handhold::bench::loadReplay(which.file);
  const auto dir = handhold::bench::benchFolder() / "jump";
  std::string bestKey;
  if (ghost) {
    hh::files::setFilesDirectoryOverride(dir.string());
    handhold::DataSerializer::TestHooks::resetInstance();
    bestKey = bestOf(replay);
    if (bestKey.empty()) {
      state.SkipWithError("the replay kept no best");
      return;
    }
  }
  std::vector<double> frameMicros;
  double simulated = 0, wall = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // A fresh store each run: no ghost but the one asked for.
    std::filesystem::remove_all(dir);
    hh::files::setFilesDirectoryOverride(dir.string());
    handhold::DataSerializer::TestHooks::resetInstance();
    if (ghost) handhold::DataSerializer::SetData(handhold::JumpBestClimb::DataKey, bestKey, true);
    hh::random::seed(1);
    auto run = std::make_unique<handhold::bench::ReplayRun>("JumpPlay", replay);
    state.ResumeTiming();

    wall += run->play(frameMicros);
    simulated += run->simulatedSeconds();

    state.PauseTiming();
    const handhold::PlayerController* climber =
        run->world().findFirst<handhold::PlayerController>();
    if (!climber || climber->state() != which.end) {
      state.SkipWithError("the fling did not end as its replay says");
      break;
    }
    const auto* race = run->world().findFirst<handhold::JumpRace>();
    if (ghost != (race && race->ghost())) {
      state.SkipWithError(ghost ? "no ghost raced" : "a ghost raced unasked");
      break;
    }
    state.counters["frames"] = run->frames();
    run.reset();
    handhold::DataSerializer::TestHooks::resetInstance();
    std::filesystem::remove_all(dir);
    state.ResumeTiming();
  }
  hh::files::setFilesDirectoryOverride(handhold::bench::benchFolder().string());
  handhold::bench::reportFrames(state, std::move(frameMicros), simulated, wall);
}
BENCHMARK(BM_JumpReplayFrames)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({2, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
