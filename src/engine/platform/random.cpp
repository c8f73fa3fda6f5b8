#include "engine/platform/random.h"

#include <random>

namespace hh::random {
namespace {
std::mt19937_64 gEngine{0x68616e64686f6c64ull};
}

void seed(uint64_t s) {
  gEngine.seed(s);
}

int range(int lo, int hi) {
  if (hi <= lo) return lo;
  // Rejection sampling: the same sequence on every standard library, unlike
  // uniform_int_distribution.
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo);
  uint64_t limit = UINT64_MAX - UINT64_MAX % span;
  uint64_t r;
  do r = gEngine();
  while (r >= limit);
  return static_cast<int>(lo + static_cast<int64_t>(r % span));
}

}  // namespace hh::random
