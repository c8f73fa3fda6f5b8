// Uniform random integers, seedable so that tests and replays repeat exactly.
#pragma once

#include <cstdint>

namespace hh::random {

void seed(uint64_t seed);
// Uniform integer in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
int range(int minInclusive, int maxExclusive);

}  // namespace hh::random
