// Uniform random integers, seedable so that tests and replays repeat exactly.
#pragma once

#include <cstdint>
#include <random>

namespace hh::random {

void seed(uint64_t seed);
// Uniform integer in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
int range(int minInclusive, int maxExclusive);

// Seeds for what is built from a seed and must be built again from it later (a random wall): the
// first after seed(s), or at start, is s itself, so a run's first wall is the one range() would
// have drawn; each later one is the next of a SplitMix64 sequence. No draw of range() moves it.
uint64_t nextSeed();

// While one lives, range() draws from a source of its own, seeded with `seed`, and the process's
// source is left where it was: a thing built from its seed comes out the same whatever was drawn
// before it.
class SeededScope {
 public:
  explicit SeededScope(uint64_t seed);
  ~SeededScope();
  SeededScope(const SeededScope&) = delete;
  SeededScope& operator=(const SeededScope&) = delete;

 private:
  std::mt19937_64 engine_;
  std::mt19937_64* outer_;
};

}  // namespace hh::random
