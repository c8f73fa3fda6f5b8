// Target: one evaluation of any curve under 20 ns.
#include <benchmark/benchmark.h>

#include <array>

#include "easing/simple_easing.h"

namespace {

struct Curve {
  const char* name;
  SimpleEasing::EasingFunc f;
};

// Stringising the same token that names the function keeps a curve's label and its function from
// drifting apart.
#define HH_CURVE(Name)        \
  Curve {                     \
#Name, SimpleEasing::Name \
  }
// The array's size is deduced from the list, and an entry's position is the argument BM_Curve
// receives, so reordering entries renumbers the runs.
const std::array kCurves = {
    HH_CURVE(Liner),       HH_CURVE(QuadIn),     HH_CURVE(QuadOut),    HH_CURVE(QuadInOut),
    HH_CURVE(CubicIn),     HH_CURVE(CubicOut),   HH_CURVE(CubicInOut), HH_CURVE(QuartIn),
    HH_CURVE(QuartOut),    HH_CURVE(QuartInOut), HH_CURVE(QuintIn),    HH_CURVE(QuintOut),
    HH_CURVE(QuintInOut),  HH_CURVE(SineIn),     HH_CURVE(SineOut),    HH_CURVE(SineInOut),
    HH_CURVE(BackIn),      HH_CURVE(BackOut),    HH_CURVE(BackInOut),  HH_CURVE(CircIn),
    HH_CURVE(CircOut),     HH_CURVE(CircInOut),  HH_CURVE(BounceIn),   HH_CURVE(BounceOut),
    HH_CURVE(BounceInOut), HH_CURVE(ElasticIn),  HH_CURVE(ElasticOut), HH_CURVE(ElasticInOut),
};
#undef HH_CURVE

// Progress values spread over 0..1 so that every branch of a curve is taken.
std::array<float, 256> progressValues() {
  std::array<float, 256> ts{};
  // Dividing by 255, not 256, makes the last value exactly 1, so both ends of the curve are
  // sampled.
  for (size_t i = 0; i < ts.size(); ++i) ts[i] = static_cast<float>(i) / (ts.size() - 1);
  return ts;
}

void BM_Curve(benchmark::State& state) {
  const Curve& curve = kCurves[static_cast<size_t>(state.range(0))];
  state.SetLabel(curve.name);
  const auto ts = progressValues();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(curve.f(ts[i]));
    // The mask wraps the index only because the size is a power of two: 255 + 1 = 256, and 256 &
    // 255 = 0.
    i = (i + 1) & (ts.size() - 1);
  }
}
// DenseRange includes both ends, hence the minus one: 28 curves give arguments 0 to 27.
BENCHMARK(BM_Curve)->DenseRange(0, static_cast<int>(kCurves.size()) - 1);

// The float range form adds a division and a lerp to the curve.
void BM_QuartOutRange(benchmark::State& state) {
  const auto ts = progressValues();
  size_t i = 0;
  for (auto _ : state) {
    // Scaling by 0.5 spreads the last argument over 0..0.5, ending level with the third.
    benchmark::DoNotOptimize(SimpleEasing::QuartOut(2.0f, 7.0f, 0.5f, ts[i] * 0.5f));
    i = (i + 1) & (ts.size() - 1);
  }
}
BENCHMARK(BM_QuartOutRange);

}  // namespace
