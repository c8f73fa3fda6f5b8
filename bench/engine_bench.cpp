// Engine core figures. Targets: resuming a frame routine < 100 ns; one frame of 1,000 objects
// with a per-frame callback < 50 us; loading a 200-object scene file < 5 ms; headless start-up
// to the first frame < 50 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "app/app_info.h"
#include "engine/assets/loader.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "game_registry.h"

namespace {

using namespace hh;

struct Host : Component {};

// Whole frames of many routines, so the figure per resume carries the frame's share too.
void BM_RoutineResume(benchmark::State& state) {
  constexpr int kRoutines = 1000;
  log::setEcho(false);
  World world;
  auto& host = world.createObject().addComponent<Host>();
  long long n = 0;
  auto r = [&]() -> Routine {
    for (;;) {
      ++n;
      co_await NextFrame{};
    }
  };
  for (int i = 0; i < kRoutines; ++i) host.startRoutine(r());
  world.frame(1.0f / 60);
  for (auto _ : state) world.frame(1.0f / 60);
  benchmark::DoNotOptimize(n);
  state.counters["per_resume"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kRoutines,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RoutineResume)->Unit(benchmark::kMicrosecond);

struct Spinner : Component {
  float angle = 0;
  void onUpdate() override { angle += world().time().deltaTime; }
};

void BM_FrameOf1000Objects(benchmark::State& state) {
  World world;
  for (int i = 0; i < 1000; ++i)
    world.createObject("o" + std::to_string(i)).addComponent<Spinner>();
  world.frame(1.0f / 60);
  for (auto _ : state) world.frame(1.0f / 60);
}
BENCHMARK(BM_FrameOf1000Objects)->Unit(benchmark::kMicrosecond);

struct Marker : Component {
  float weight = 0;
  Ref<SceneObject> next;
};

std::string sceneOf(int n) {
  std::string s = "{\"objects\": [";
  for (int i = 0; i < n; ++i) {
    s += (i ? "," : "");
    s += "{\"id\": \"o" + std::to_string(i) + "\", \"name\": \"Object " + std::to_string(i) +
         "\", \"position\": [" + std::to_string(i) + ", 1, 2], \"rotation\": [0, 45, 0]," +
         " \"components\": [{\"type\": \"BenchMarker\", \"weight\": 2.5, \"next\": \"o" +
         std::to_string((i + 1) % n) + "\"}]}";
  }
  return s + "]}";
}

void BM_Load200ObjectScene(benchmark::State& state) {
  ComponentRegistry::instance()
      .add<Marker>("BenchMarker")
      .field("weight", &Marker::weight)
      .field("next", &Marker::next);
  std::string text = sceneOf(200);
  for (auto _ : state) {
    World world;
    auto t = assets::parseTemplate(text, "bench.json");  // parsing is part of loading a file
    assets::instantiateAll(world, *t);
    benchmark::DoNotOptimize(world.objects().size());
  }
}
BENCHMARK(BM_Load200ObjectScene)->Unit(benchmark::kMillisecond);

// Everything a headless launch does before its first frame, on the game's real title scene.
void BM_HeadlessStartUpToFirstFrame(benchmark::State& state) {
  handhold::registerGameComponents();
  for (auto _ : state) {
    World world;
    handhold::setUpWorld(world);
    world.screen() = {handhold::kDesignWidth, handhold::kDesignHeight};
    world.scenes().setBuildList(handhold::buildList());
    world.scenes().builder = assets::buildScene;
    world.loadSceneNow(handhold::buildList().front());
    world.frame(1.0f / 60);
  }
}
BENCHMARK(BM_HeadlessStartUpToFirstFrame)->Unit(benchmark::kMillisecond);

}  // namespace
