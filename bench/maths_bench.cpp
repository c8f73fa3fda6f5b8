// The game's own maths beside the C library's single-precision functions, over arguments of
// the size a step sees (angles within a few turns, ratios, damping powers). Target: no
// function over 40 ns; what a step pays is in handhold_physics_bench (BM_ClimberStep).
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>

#include "engine/maths/maths.h"

namespace {

// One row per function. Both sides are plain function pointers of the same type, so each pays the
// same kind of call.
struct Unary {
  const char* name;
  float (*ours)(float);
  float (*library)(float);
  float lo, hi;
};
// The lambdas pick the float overload of each library function. The ranges stay inside the
// domains: tan stops at 1.5, short of pi/2 (about 1.571), and log starts above 0.
const std::array kUnary = {
    Unary{"sin", hh::maths::sin, [](float x) { return std::sin(x); }, -7, 7},
    Unary{"cos", hh::maths::cos, [](float x) { return std::cos(x); }, -7, 7},
    Unary{"tan", hh::maths::tan, [](float x) { return std::tan(x); }, -1.5f, 1.5f},
    Unary{"asin", hh::maths::asin, [](float x) { return std::asin(x); }, -1, 1},
    Unary{"acos", hh::maths::acos, [](float x) { return std::acos(x); }, -1, 1},
    Unary{"atan", hh::maths::atan, [](float x) { return std::atan(x); }, -20, 20},
    Unary{"exp", hh::maths::exp, [](float x) { return std::exp(x); }, -20, 20},
    Unary{"log", hh::maths::log, [](float x) { return std::log(x); }, 0.01f, 100},
};

std::array<float, 256> spread(float lo, float hi) {
  std::array<float, 256> xs{};
  // Dividing by 255 puts both ends in the sample: for -1 to 1, i = 0 gives -1 and i = 255 gives
  // exactly 1, so asin and acos never get an argument past 1.
  for (size_t i = 0; i < xs.size(); ++i)
    xs[i] = lo + (hi - lo) * static_cast<float>(i) / static_cast<float>(xs.size() - 1);
  return xs;
}

template <bool Ours>
void BM_Unary(benchmark::State& state) {
  const Unary& u = kUnary[static_cast<size_t>(state.range(0))];
  state.SetLabel(u.name);
  const auto xs = spread(u.lo, u.hi);
  for (auto _ : state)
    for (float x : xs) benchmark::DoNotOptimize(Ours ? u.ours(x) : u.library(x));
  // One iteration makes 256 calls, so 40 ns a call shows as about 10.2 us an iteration.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(xs.size()));
}
// DenseRange includes its upper end, hence the size less one; a new row in the table is picked up
// here.
BENCHMARK(BM_Unary<true>)->DenseRange(0, kUnary.size() - 1)->Name("BM_Ours");
BENCHMARK(BM_Unary<false>)->DenseRange(0, kUnary.size() - 1)->Name("BM_Library");

template <bool Ours>
void BM_Binary(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  const char* names[] = {"atan2", "pow", "fmod"};
  state.SetLabel(names[which]);
  const auto as = spread(-3, 3), bs = spread(0.1f, 2);
  for (auto _ : state)
    for (size_t i = 0; i < as.size(); ++i) {
      // b runs backwards against a: the first pair is (-3, 2), the last (3, 0.1). It stays
      // positive, as pow's base and fmod's divisor need.
      const float a = as[i], b = bs[255 - i];
      float r;
      if (which == 0)
        r = Ours ? hh::maths::atan2(a, b) : std::atan2(a, b);
      else if (which == 1)
        r = Ours ? hh::maths::pow(b, a) : std::pow(b, a);
      else
        r = Ours ? hh::maths::fmod(a * 100, b) : std::fmod(a * 100, b);
      benchmark::DoNotOptimize(r);
    }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(as.size()));
}
BENCHMARK(BM_Binary<true>)->DenseRange(0, 2)->Name("BM_OursTwo");
BENCHMARK(BM_Binary<false>)->DenseRange(0, 2)->Name("BM_LibraryTwo");

}  // namespace
