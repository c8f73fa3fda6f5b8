// Frame cost of the grip-climbing scene, headless: each level's winning replay played frame by
// frame the way the runtime plays it, from a fresh store with the level chosen. Reports the
// median and 99th-percentile frame CPU time and the simulated-to-wall time ratio, and fails
// the run unless the replay really wins its level. Targets: p99 < 1 ms, at least 300x real
// time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/best_climbs.h"
#include "app/climb_link.h"
#include "app/scene_loader.h"
#include "bench_folder.h"
#include "engine/assets/loader.h"
#include "engine/physics/physics.h"
#include "engine/platform/files.h"
#include "engine/runtime/replay.h"
#include "game_registry.h"
#include "grip_play/climb_race.h"
#include "grip_play/climb_recorder.h"
#include "grip_play/climb_run.h"
#include "grip_play/game_controller1.h"
#include "replay_run.h"
#include "store/data_serializer.h"

namespace {

// The best a clear of the replay keeps: its steps and code, from one play of it.
std::string bestOf(const hh::Replay& replay, int level) {
  handhold::DataSerializer::SetData(handhold::SceneLoader::DataKey::PlayLevel, int32_t{level},
                                    true);
  handhold::bench::ReplayRun run("GripPlay", replay);
  std::vector<double> ignored;
  run.play(ignored, false);
  auto* race = run.world().findFirst<handhold::ClimbRace>();
  auto* clock = run.world().findFirst<handhold::ClimbRecorder>();
  if (!race || !race->shownSteps() || !clock) return "";
  return handhold::BestClimbs::text(
      {*race->shownSteps(), handhold::ClimbLink::encode(clock->climb(level))});
}

// Level N's clear replay, frames back to back, or (second argument 1) each on the next 1/60 s
// tick, as the browser's page runs them; a third argument of 1 races the ghost of that same
// clear, kept as the level's best.
void BM_ReplayFrames(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  const bool paced = state.range(1) != 0;
  const bool ghost = state.range(2) != 0;
  handhold::bench::registerEverything();
  char name[64];
  std::snprintf(name, sizeof name, "lv%03d-clear.json", level);
  const hh::Replay replay = handhold::bench::loadReplay(name);
  std::vector<double> frameMicros;
  double simulated = 0, wall = 0, best = 0;
  const auto dir = handhold::bench::benchFolder() / "grip";
  std::string bestKey;
  if (ghost) {
    hh::files::setFilesDirectoryOverride(dir.string());
    handhold::DataSerializer::TestHooks::resetInstance();
    bestKey = bestOf(replay, level);
    if (bestKey.empty()) {
      state.SkipWithError("the replay kept no best");
      return;
    }
  }

  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(dir);
    hh::files::setFilesDirectoryOverride(dir.string());
    handhold::DataSerializer::TestHooks::resetInstance();
    handhold::DataSerializer::SetData(handhold::SceneLoader::DataKey::PlayLevel, int32_t{level},
                                      true);
    if (ghost) handhold::DataSerializer::SetData(handhold::BestClimbs::key(level), bestKey, true);
    auto run = std::make_unique<handhold::bench::ReplayRun>("GripPlay", replay);
    state.ResumeTiming();

    double runWall = run->play(frameMicros, paced);
    wall += runWall;
    simulated += run->simulatedSeconds();
    best = std::max(best, run->simulatedSeconds() / runWall);

    state.PauseTiming();
    handhold::GameController1* game = run->world().findFirst<handhold::GameController1>();
    if (!game || !game->isCleared || game->isDead) {
      state.SkipWithError("the replay did not win its level");
      break;
    }
    auto* race = run->world().findFirst<handhold::ClimbRace>();
    if (ghost && (!race || !race->ghost())) {
      state.SkipWithError("no ghost raced");
      break;
    }
    state.counters["frames"] = run->frames();
    run.reset();
    handhold::DataSerializer::TestHooks::resetInstance();
    hh::files::setFilesDirectoryOverride("");
    std::filesystem::remove_all(dir);
    state.ResumeTiming();
  }
  handhold::bench::reportFrames(state, std::move(frameMicros), simulated, wall);
  // The quickest run: the figure least disturbed by other work on a shared machine.
  state.counters["realtime_x_best"] = best;
}
// Making a climb's world: what a level with a ghost pays once at its start, and a clear once for
// its copy.
void BM_ClimbWorldStart(benchmark::State& state) {
  handhold::bench::registerEverything();
  handhold::Climb climb;
  climb.level = static_cast<int>(state.range(0));
  for (auto _ : state) {
    handhold::ClimbRun run(climb);
    run.frame();
    benchmark::DoNotOptimize(run.steps());
  }
}
BENCHMARK(BM_ClimbWorldStart)->DenseRange(1, 5, 1)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_ReplayFrames)
    ->ArgsProduct({benchmark::CreateDenseRange(1, 5, 1), {0}, {0, 1}})
    ->Args({1, 1, 0})
    ->Args({1, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The game's whole frame per physics step, mid-level: level 2's clear replay up to its middle,
// then the finger stays where it is (a limb held and hanging, the others on their holds) and
// the frames go on. bench/frame-vs-bullet.sh sets it beside raw Bullet stepping the same scene
// (bench/bullet_scene_bench.cpp), which it writes where HANDHOLD_BULLET_SCENE_OUT says.
// Target: at most 1.15x raw Bullet's step.
void BM_MidLevelFramePerStep(benchmark::State& state) {
  handhold::bench::registerEverything();
  const hh::Replay replay = handhold::bench::loadReplay("lv002-clear.json");
  const auto dir = handhold::bench::benchFolder() / "mid-level";
  std::filesystem::remove_all(dir);
  hh::files::setFilesDirectoryOverride(dir.string());
  handhold::DataSerializer::TestHooks::resetInstance();
  handhold::DataSerializer::SetData(handhold::SceneLoader::DataKey::PlayLevel, int32_t{2}, true);
  hh::World world;
  handhold::setUpWorld(world);  // the modes' layer names, as the game's own worlds have them
  world.scenes().setBuildList(handhold::buildList());
  world.scenes().builder = hh::assets::buildScene;
  world.screen() = {540, 1080};
  world.loadSceneNow("GripPlay");
  hh::ReplayPlayer player(replay);
  hh::FrameHooks feed{[&](hh::World& w) {
                        player.advance(w.time().unscaledTime - w.time().unscaledDeltaTime,
                                       w.time().unscaledDeltaTime, w.pointer());
                      },
                      {}};
  const int middle = static_cast<int>(replay.duration() * 60 / 2);
  for (int f = 0; f < middle; ++f) world.frame(1.0f / 60, feed);
  if (const char* out = std::getenv("HANDHOLD_BULLET_SCENE_OUT"))
    std::ofstream(out) << hh::PhysicsWorld::of(world).bulletSceneText();
  // The finger stays as it is from here: the same scene, frame after frame.
  const hh::FrameHooks still;
  for (int f = 0; f < 150; ++f) world.frame(1.0f / 60, still);
  const long long stepsBefore = world.time().physicsStepCount;
  for (auto _ : state) world.frame(1.0f / 60, still);
  const auto steps = static_cast<double>(world.time().physicsStepCount - stepsBefore);
  state.counters["per_step"] =
      benchmark::Counter(steps, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  hh::files::setFilesDirectoryOverride("");
  handhold::DataSerializer::TestHooks::resetInstance();
}
BENCHMARK(BM_MidLevelFramePerStep)->Unit(benchmark::kMicrosecond)->Repetitions(5);

// One hold as a level file states it, off the route: at x and y, from where it joins the
// simulation.
std::string extraHold(float x, float y) {
  return R"({"objects": [{"name": "extra", "layer": "Hold", "position": [)" + std::to_string(x) +
         "," + std::to_string(y) + R"(, 0.09],
  "scale": [0.26, 0.19, 0.22], "components": [
  {"type": "Block", "defaultMat": "grip_hold", "gripMat": "grip_hold_active"},
  {"type": "RigidBody", "isKinematic": true},
  {"type": "MeshRenderer", "mesh": "rounded_box", "material": "grip_hold"},
  {"type": "SphereCollider", "radius": 0.57692, "isTrigger": true}]}]})";
}

// Every frame of a run, in a function of its own so that an instruction count can be taken of
// the frames alone: valgrind --tool=callgrind --toggle-collect='*playAllFrames*'.
[[gnu::noinline]] double playAllFrames(handhold::bench::ReplayRun& run) {
  std::vector<double> frameMicros;
  return run.play(frameMicros);
}

// Level 2's clear with extra holds beside the wall's edge, out of the climber's reach: what a
// hold the climber never touches costs a frame.
void BM_ExtraHolds(benchmark::State& state) {
  const int extra = static_cast<int>(state.range(0));
  handhold::bench::registerEverything();
  const hh::Replay replay = handhold::bench::loadReplay("lv002-clear.json");
  std::vector<std::shared_ptr<const hh::Template>> holds;
  for (int i = 0; i < extra; ++i)
    holds.push_back(hh::assets::parseTemplate(
        extraHold((i % 2 ? 6.0f : -6.0f) + static_cast<float>(i % 8) * 0.1f,
                  0.5f * static_cast<float>(i / 2)),
        "extra hold"));
  const auto dir = handhold::bench::benchFolder() / "extra-holds";
  double simulated = 0, wall = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(dir);
    hh::files::setFilesDirectoryOverride(dir.string());
    handhold::DataSerializer::TestHooks::resetInstance();
    handhold::DataSerializer::SetData(handhold::SceneLoader::DataKey::PlayLevel, int32_t{2}, true);
    auto run = std::make_unique<handhold::bench::ReplayRun>("GripPlay", replay);
    for (const auto& hold : holds) hh::assets::instantiate(run->world(), *hold);
    state.ResumeTiming();
    wall += playAllFrames(*run);
    simulated += run->simulatedSeconds();
    state.PauseTiming();
    auto* game = run->world().findFirst<handhold::GameController1>();
    if (!game || !game->isCleared) state.SkipWithError("the replay did not win its level");
    run.reset();
    handhold::DataSerializer::TestHooks::resetInstance();
    hh::files::setFilesDirectoryOverride("");
    state.ResumeTiming();
  }
  state.counters["realtime_x"] = simulated / wall;
}
BENCHMARK(BM_ExtraHolds)->Arg(10)->Arg(160)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
