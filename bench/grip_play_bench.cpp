// Frame cost of the grip-climbing scene, headless: each level's winning replay played frame by
// frame the way the runtime plays it, from a fresh store with the level chosen. Reports the
// median and 99th-percentile frame CPU time and the simulated-to-wall time ratio, and fails
// the run unless the replay really wins its level. Targets: p99 < 1 ms, at least 300x real
// time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <unistd.h>
#include <vector>

#include "app/scene_loader.h"
#include "engine/assets/loader.h"
#include "engine/core/world.h"
#include "engine/platform/files.h"
#include "engine/platform/log.h"
#include "engine/render/mesh_renderer.h"
#include "engine/runtime/presenter.h"
#include "engine/runtime/replay.h"
#include "engine/ui/ui.h"
#include "game_registry.h"
#include "grip_play/game_controller1.h"
#include "store/data_serializer.h"

namespace {

void BM_ReplayFrames(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  hh::log::setEcho(false);
  hh::registerRenderComponents();
  hh::registerUiComponents();
  handhold::registerGameComponents();
  char name[64];
  std::snprintf(name, sizeof name, "/replays/lv%03d-clear.json", level);
  const hh::Replay replay = hh::Replay::load(std::string(HANDHOLD_ASSET_DIR) + name);
  std::vector<double> frameMicros;
  double simulated = 0, wall = 0, best = 0;
  auto dir = std::filesystem::temp_directory_path() / ("handhold-grip-bench-" + std::to_string(::getpid()));

  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(dir);
    hh::files::setFilesDirectoryOverride(dir.string());
    handhold::DataSerializer::TestHooks::resetInstance();
    handhold::DataSerializer::SetData(handhold::SceneLoader::DataKey::PlayLevel, int32_t{level}, true);
    auto world = std::make_unique<hh::World>();
    world->scenes().setBuildList(handhold::buildList());
    world->scenes().builder = hh::assets::buildScene;
    world->screen() = {540, 1080};
    world->loadSceneNow("GripPlay");
    hh::ReplayPlayer player(replay);
    hh::InputFrame input;
    const int frames = static_cast<int>((replay.duration() + 1.0) * 60);
    state.ResumeTiming();

    auto runStart = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) {
      auto t0 = std::chrono::steady_clock::now();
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
    double runWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - runStart).count();
    wall += runWall;
    simulated += frames / 60.0;
    best = std::max(best, frames / 60.0 / runWall);

    state.PauseTiming();
    handhold::GameController1* game = world->findFirst<handhold::GameController1>();
    if (!game || !game->isCleared || game->isDead) {
      state.SkipWithError("the replay did not win its level");
      break;
    }
    state.counters["frames"] = frames;
    world.reset();
    handhold::DataSerializer::TestHooks::resetInstance();
    hh::files::setFilesDirectoryOverride("");
    std::filesystem::remove_all(dir);
    state.ResumeTiming();
  }
  std::sort(frameMicros.begin(), frameMicros.end());
  auto at = [&](double q) { return frameMicros[static_cast<size_t>(q * static_cast<double>(frameMicros.size() - 1))]; };
  state.counters["frame_us_median"] = at(0.5);
  state.counters["frame_us_p99"] = at(0.99);
  state.counters["frame_us_max"] = frameMicros.back();
  state.counters["realtime_x"] = simulated / wall;
  // The quickest run: the figure least disturbed by other work on a shared machine.
  state.counters["realtime_x_best"] = best;
}
BENCHMARK(BM_ReplayFrames)->DenseRange(1, 5)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
