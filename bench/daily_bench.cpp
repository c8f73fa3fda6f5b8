// The day's climb: the generator alone, and the whole proof (generator, graph search and the
// physics runs of both routes) for each weekday and for a whole year of days. Target: a day's
// proof in well under 2 s of a slow phone, so natively under 0.5 s on the worst day of a year.
// BM_YearOfWalls also counts the sub-seeds rejected before one is proven, the days that fell back
// to their weekday's proven wall (named on stderr) and the most work a day took.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "daily/calendar.h"
#include "daily/route_finder.h"
#include "daily/wall.h"
#include "replay_run.h"

namespace {

using namespace handhold::daily;

void BM_GenerateWall(benchmark::State& state) {
  int32_t day = 1096;
  for (auto _ : state) {
    Wall w = generateWall(day++, 0);
    benchmark::DoNotOptimize(templateJson(w));
  }
}
BENCHMARK(BM_GenerateWall);

// 2027-01-11 is a Monday: argument 0 is Monday's wall, 6 Sunday's.
void BM_ProveDay(benchmark::State& state) {
  handhold::bench::registerEverything();
  const int32_t day = 1106 + static_cast<int32_t>(state.range(0));
  long frames = 0;
  for (auto _ : state) {
    Proof p = proveDay(day);
    frames = p.framesUsed;
    if (p.fallback) state.SkipWithError("fell back");
  }
  state.counters["frames"] = static_cast<double>(frames);
}
BENCHMARK(BM_ProveDay)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

// Every day of 2027, once.
void BM_YearOfWalls(benchmark::State& state) {
  handhold::bench::registerEverything();
  for (auto _ : state) {
    long tried = 0, rejected = 0, fallbacks = 0, mostFrames = 0, unproven = 0;
    double worstMs = 0;
    for (int32_t day = 1096; day < 1096 + 365; ++day) {
      const auto start = std::chrono::steady_clock::now();
      const Proof p = proveDay(day);
      worstMs = std::max(worstMs, std::chrono::duration<double, std::milli>(
                                      std::chrono::steady_clock::now() - start)
                                      .count());
      if (p.fallback)
        std::fprintf(stderr, "%s fell back to the weekday's wall\n", dateText(day).c_str());
      tried += p.subSeedsTried;
      rejected += p.rejected;
      fallbacks += p.fallback;
      unproven += !p.fallback && (p.routes[0].empty() || p.routes[1].empty());
      mostFrames = std::max(mostFrames, p.framesUsed);
    }
    state.counters["rejectedShare"] = static_cast<double>(rejected) / static_cast<double>(tried);
    state.counters["fallbacks"] = static_cast<double>(fallbacks);
    state.counters["unproven"] = static_cast<double>(unproven);
    state.counters["mostFrames"] = static_cast<double>(mostFrames);
    state.counters["worstDayMs"] = worstMs;
    // A fallback wall is a proven one too (the first week's); a day with neither is a fault.
    if (unproven) state.SkipWithError("a day of the year was not proven");
  }
}
BENCHMARK(BM_YearOfWalls)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
