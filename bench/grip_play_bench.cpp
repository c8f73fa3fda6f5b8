// Frame cost of the grip-climbing scene, headless: each level's winning replay played frame by
// frame the way the runtime plays it, from a fresh store with the level chosen. Reports the
// median and 99th-percentile frame CPU time and the simulated-to-wall time ratio, and fails
// the run unless the replay really wins its level. Targets: p99 < 1 ms, at least 300x real
// time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/best_climbs.h"
#include "app/climb_link.h"
#include "app/scene_loader.h"
#include "bench_folder.h"
#include "engine/platform/files.h"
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

}  // namespace
