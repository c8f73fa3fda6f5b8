// A steady frame takes no memory from the system. This program replaces the global operator
// new with a counting one (Bullet's memory comes through it too, by way of the physics'
// pool), plays a level into its middle with its stored replay, then counts what the frames
// that follow take. It is a program of its own so that the counting allocator is nobody
// else's.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/scene_loader.h"
#include "engine/platform/log.h"
#include "engine/platform/random.h"
#include "engine/runtime/replay.h"
#include "jump_play/jump_race.h"
#include "jump_play/player_controller.h"
#include "support/game_world.h"
#include "support/replay_files.h"

namespace {

std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};

void* counted(std::size_t n, std::size_t align) {
  if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1);
  void* p = align > alignof(std::max_align_t)
                ? std::aligned_alloc(align, (n + align - 1) / align * align)
                : std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  return p;
}

}  // namespace

void* operator new(std::size_t n) {
  return counted(n, 0);
}
void* operator new[](std::size_t n) {
  return counted(n, 0);
}
void* operator new(std::size_t n, std::align_val_t a) {
  return counted(n, static_cast<size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a) {
  return counted(n, static_cast<size_t>(a));
}
// The nothrow forms too: a sanitizer's own would hand our delete memory it did not take.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return counted(n, 0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return counted(n, 0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  try {
    return counted(n, static_cast<size_t>(a));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  try {
    return counted(n, static_cast<size_t>(a));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}

namespace handhold::test {
namespace {

// Allocations made while it lives.
class AllocationCount {
 public:
  AllocationCount() {
    gAllocations = 0;
    gCounting = true;
  }
  ~AllocationCount() { gCounting = false; }
  long now() const { return gAllocations.load(); }
};

class SteadyFrame : public ::testing::Test {
 protected:
  SteadyFrame() : files_("steady-frame") { hh::log::setEcho(false); }
  ~SteadyFrame() override { hh::log::setEcho(true); }

  // A fresh world, its clocks from zero, plays the replay from the scene's start.
  void playInto(const std::string& scene, const std::string& replay, int frames) {
    world_ = std::make_unique<hh::World>();
    useGameScenes(*world_);
    world_->loadSceneNow(scene);
    player_ = std::make_unique<hh::ReplayPlayer>(hh::Replay::load(replayPath(replay)));
    for (int f = 0; f < frames; ++f) frame();
  }
  // One frame of the replay's input; past its end, or once the replay is dropped, none.
  void frame() {
    hh::FrameHooks hooks;
    hooks.input = [&](hh::World& w) {
      if (player_)
        player_->advance(w.time().unscaledTime - w.time().unscaledDeltaTime,
                         w.time().unscaledDeltaTime, w.pointer());
    };
    world_->frame(1.0f / 60, hooks);
  }
  // Each frame's count of allocations.
  std::vector<long> countFrames(int n) {
    std::vector<long> counts;
    counts.reserve(static_cast<size_t>(n));
    for (int f = 0; f < n; ++f) {
      AllocationCount count;
      frame();
      counts.push_back(count.now());
    }
    return counts;
  }

  TestFilesDirectory files_;
  std::unique_ptr<hh::World> world_;
  std::unique_ptr<hh::ReplayPlayer> player_;
};

// The counter itself: a frame that makes an object is counted, so a zero below means zero.
TEST_F(SteadyFrame, AFrameThatMakesAnObjectIsCounted) {
  DataSerializer::SetData(SceneLoader::DataKey::PlayLevel, int32_t{1}, true);
  playInto("GripPlay", "lv001-clear.json", 60);
  AllocationCount count;
  world_->createObject("New");
  EXPECT_GE(count.now(), 1);
}

// Halfway through each level's winning replay the finger stays where it is (down on a
// dragged limb in some, lifted in others) for five seconds: the limb arrives, the climber
// hangs, holds are looked at every step, and none of it takes memory.
TEST_F(SteadyFrame, MidLevelGripFramesAllocateNothing) {
  for (int level = 1; level <= 5; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    DataSerializer::SetData(SceneLoader::DataKey::PlayLevel, int32_t{level}, true);
    char name[32];
    std::snprintf(name, sizeof name, "lv%03d-clear.json", level);
    const double seconds = hh::Replay::load(replayPath(name)).duration();
    playInto("GripPlay", name, static_cast<int>(seconds * 60 / 2));
    player_.reset();
    EXPECT_EQ(countFrames(300), std::vector<long>(300, 0));
  }
}

// The second half of the climb to the top, its flights from the frame after a launch to the
// frame before the catch, raced against the ghost of the best: the climber and the ghost pass
// rocks (Bullet's pairs come and go, limbs brush them) and take none of the memory. Bullet's
// pool keeps what Bullet held at its peak, which a program reaches once: the climb is played
// through twice before, as a player's first climb (which keeps its best) and a first race
// against its ghost (two worlds at their peak).
TEST_F(SteadyFrame, MidClimbJumpFlightFramesAllocateNothing) {
  const double seconds = hh::Replay::load(replayPath("jump-to-top.json")).duration();
  for (int climb = 0; climb < 2; ++climb) {
    hh::random::seed(1);  // the wall the replay was made on
    playInto("JumpPlay", "jump-to-top.json", static_cast<int>(seconds * 60));
  }
  hh::random::seed(1);
  playInto("JumpPlay", "jump-to-top.json", static_cast<int>(seconds * 60 / 2));
  const JumpRace* race = world_->findFirst<JumpRace>();
  ASSERT_TRUE(race && race->ghost()) << "the best's ghost races";
  std::vector<long> flight;
  bool flyingBefore = false;
  for (int f = 0; f < 3000 && flight.size() < 300; ++f) {
    const auto* climber = world_->findFirst<PlayerController>();
    ASSERT_NE(climber, nullptr);
    const bool flying = climber->state() == PlayerController::State::Flying;
    AllocationCount count;
    frame();
    const long taken = count.now();
    if (flyingBefore && flying && climber->state() == PlayerController::State::Flying)
      flight.push_back(taken);
    flyingBefore = flying;
  }
  ASSERT_GE(flight.size(), 100u) << "the replay's flights";
  EXPECT_EQ(flight, std::vector<long>(flight.size(), 0));
}

}  // namespace
}  // namespace handhold::test
