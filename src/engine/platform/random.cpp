/*
 * Draws go through gDrawing, which points at the process's engine or at a living SeededScope's,
 * while nextSeed() steps a separate state that seed() resets together with the process's engine.
 */
#include "engine/platform/random.h"

namespace hh::random {
namespace {
constexpr uint64_t kDefaultSeed = 0x68616e64686f6c64ull;
std::mt19937_64 gEngine{kDefaultSeed};
std::mt19937_64* gDrawing = &gEngine;
uint64_t gNextSeed = kDefaultSeed;

uint64_t splitMix64(uint64_t x) {
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}
}  // namespace

void seed(uint64_t s) {
  gEngine.seed(s);
  gNextSeed = s;
}

int range(int lo, int hi) {
  if (hi <= lo) return lo;
  // Rejection sampling: the same sequence on every standard library, unlike
  // uniform_int_distribution.
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo);
  // A multiple of span, so each remainder is equally likely: for range(0, 6) it is 2^64 - 4, and
  // the four draws from there up are redrawn.
  uint64_t limit = UINT64_MAX - UINT64_MAX % span;
  uint64_t r;
  do r = (*gDrawing)();
  while (r >= limit);
  return static_cast<int>(lo + static_cast<int64_t>(r % span));
}

uint64_t nextSeed() {
  const uint64_t s = gNextSeed;
  gNextSeed = splitMix64(gNextSeed);
  return s;
}

SeededScope::SeededScope(uint64_t seed) : engine_(seed), outer_(gDrawing) {
  gDrawing = &engine_;
}

// Nested scopes must end in reverse order, or gDrawing is left pointing at a dead engine.
SeededScope::~SeededScope() {
  gDrawing = outer_;
}

}  // namespace hh::random
