// Jump mode. Target: building a 10 x 40 x 2 wall (580 quads) under 2 ms.
#include <benchmark/benchmark.h>

#include "engine/platform/random.h"
#include "jump_play/random_wall.h"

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

}  // namespace
