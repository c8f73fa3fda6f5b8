// Bullet's memory. A pair of bodies that comes near makes Bullet build a collision algorithm
// with tables of its own, and parting tears them down: a climber passing rocks would take
// memory from the system every few steps. Blocks Bullet gives back are kept, by size, for its
// next request instead; the pool holds at most what Bullet held at its peak.
#include <LinearMath/btAlignedAllocator.h>

#include <array>
#include <cstddef>
#include <mutex>
#include <new>

#include "engine/physics/physics_internal.h"

namespace hh::physics_detail {

namespace {

constexpr size_t kHeader = 16;  // keeps each block as aligned as operator new's
constexpr size_t kSmallest = 32;
constexpr size_t kClasses = 9;  // 32 bytes to 8 kB, header included
constexpr size_t kUnpooled = kClasses;

struct Header {
  size_t sizeClass;
};
static_assert(sizeof(Header) <= kHeader);

struct Pool {
  std::mutex lock;  // worlds may live on other threads
  std::array<void*, kClasses> free{};
};
// Never destroyed: Bullet may give blocks back during the program's exit.
Pool& pool() {
  static Pool* p = new Pool;
  return *p;
}

size_t classOf(size_t bytes) {
  size_t c = 0;
  for (size_t size = kSmallest; size < bytes && c < kClasses; size *= 2) ++c;
  return c;
}

void* take(size_t bytes) {
  const size_t c = classOf(bytes + kHeader);
  void* block = nullptr;
  if (c != kUnpooled) {
    Pool& p = pool();
    std::lock_guard hold(p.lock);
    if ((block = p.free[c])) p.free[c] = *static_cast<void**>(block);
  }
  if (!block) block = ::operator new(c == kUnpooled ? bytes + kHeader : kSmallest << c);
  static_cast<Header*>(block)->sizeClass = c;
  return static_cast<std::byte*>(block) + kHeader;
}

void give(void* memory) {
  if (!memory) return;
  void* block = static_cast<std::byte*>(memory) - kHeader;
  const size_t c = static_cast<Header*>(block)->sizeClass;
  if (c == kUnpooled) {
    ::operator delete(block);
    return;
  }
  Pool& p = pool();
  std::lock_guard hold(p.lock);
  *static_cast<void**>(block) = p.free[c];
  p.free[c] = block;
}

}  // namespace

void useBulletMemoryPool() {
  // Before Bullet's first allocation of the program, and once: a block must go back to the
  // allocator it came from.
  static const bool installed = [] {
    btAlignedAllocSetCustom(take, give);
    return true;
  }();
  (void)installed;
}

// At the program's start too, ahead of any Bullet object a static might make.
static const bool kPoolAtStart = (useBulletMemoryPool(), true);

}  // namespace hh::physics_detail
