// A play scene driven by a stored replay, frame by frame the way the headless runtime plays
// it, with the frame-time figures the play benchmarks report.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/app_info.h"
#include "bench_folder.h"
#include "engine/assets/loader.h"
#include "engine/core/world.h"
#include "engine/platform/files.h"
#include "engine/platform/log.h"
#include "engine/render/mesh_renderer.h"
#include "engine/runtime/replay.h"
#include "engine/ui/ui.h"
#include "game_registry.h"

namespace handhold::bench {

inline void registerEverything() {
  hh::log::setEcho(false);
  // Clears and records are stored: in a folder of the benchmark's own, not the player's saves.
  hh::files::setFilesDirectoryOverride(benchFolder().string());
  hh::registerRenderComponents();
  hh::registerUiComponents();
  registerGameComponents();
}

inline hh::Replay loadReplay(const std::string& file) {
  return hh::Replay::load(std::string(HANDHOLD_ASSET_DIR) + "/replays/" + file);
}

// One play of a replay in a fresh world: the scene loads in the constructor, untimed. It plays
// the replay and two seconds more, the frames a headless run of the game plays (and the page's,
// which measure.js sets beside these).
class ReplayRun {
 public:
  ReplayRun(const std::string& scene, const hh::Replay& replay)
      : world_(std::make_unique<hh::World>()),
        player_(replay),
        frames_(static_cast<int>((replay.duration() + 2.0) * 60 + 0.5)) {
    setUpWorld(*world_);
    world_->scenes().setBuildList(buildList());
    world_->scenes().builder = hh::assets::buildScene;
    world_->screen() = {handhold::kDesignWidth, handhold::kDesignHeight};
    world_->loadSceneNow(scene);
  }

  // Plays every frame, noting each one's wall time; returns the whole run's wall time. Paced,
  // each frame starts on the next 1/60 s tick, as a phone's display asks for them (a frame
  // after a rest costs more than one straight after another: caches, clock speed).
  // With HANDHOLD_BENCH_FRAMES naming a file, each play adds a line of its frames' times in
  // microseconds there, in order, for tests/web/measure.js to compare frame by frame.
  double play(std::vector<double>& frameMicros, bool paced = false) {
    const size_t first = frameMicros.size();
    const auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < frames_; ++f) {
      if (paced) std::this_thread::sleep_until(start + std::chrono::microseconds(f * 1000000 / 60));
      const auto t0 = std::chrono::steady_clock::now();
      frame();
      frameMicros.push_back(
          std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (const char* path = std::getenv("HANDHOLD_BENCH_FRAMES")) {
      std::ofstream out(path, std::ios::app);
      for (size_t i = first; i < frameMicros.size(); ++i)
        out << (i > first ? " " : "") << frameMicros[i];
      out << "\n";
    }
    return wall;
  }

  hh::World& world() { return *world_; }
  int frames() const { return frames_; }
  double simulatedSeconds() const { return frames_ / 60.0; }

 private:
  void frame() { world_->frame(1.0f / 60.0f, hooks_); }
  void readInput(hh::World& w) {
    player_.advance(w.time().unscaledTime - w.time().unscaledDeltaTime, w.time().unscaledDeltaTime,
                    w.pointer());
  }

  std::unique_ptr<hh::World> world_;
  hh::ReplayPlayer player_;
  hh::FrameHooks hooks_{[this](hh::World& w) { readInput(w); }, {}};
  int frames_;
};

// Median, 99th percentile and worst frame, and simulated over wall time.
inline void reportFrames(benchmark::State& state, std::vector<double> frameMicros, double simulated,
                         double wall) {
  if (frameMicros.empty()) return;
  std::sort(frameMicros.begin(), frameMicros.end());
  auto at = [&](double q) {
    return frameMicros[static_cast<size_t>(q * static_cast<double>(frameMicros.size() - 1))];
  };
  state.counters["frame_us_median"] = at(0.5);
  state.counters["frame_us_p99"] = at(0.99);
  state.counters["frame_us_max"] = frameMicros.back();
  state.counters["realtime_x"] = simulated / wall;
}

}  // namespace handhold::bench
