// Routines, the coroutines that components start, and their waits. In this file:
//   Host, RoutineTest                   the routines' owner and the fixture
//   StartRuns* .. WaitablePolled*       when each wait resumes: next frame, seconds (scaled),
//                                       after a physics step, while, a Waitable
//   Stopping* .. AnExceptionBefore*     stopping, ending with the component, exceptions
//   PressCounter, APressIsSeenOnce*     a press seen once by per-step code, whatever the steps
//   TwoFrames, EachWaitKeepsItsWorlds*  each wait on its own world's clock beside another world
//   StoppingMidWait*                    a stop mid-wait frees what the wait holds, once
//   OwningCondition, AWaitPolled*       which callables a wait takes; a wait with no clock
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include "support/pointer_feed.h"
#include "support/world_fixture.h"

namespace hh::test {
namespace {

using ::testing::ElementsAre;

// Owns routines in tests; each routine logs the frame (or step) at which it resumes.
struct Host : Component {};

class RoutineTest : public WorldTest {
 protected:
  Host& host = object("host").addComponent<Host>();
  std::vector<long long> resumedAt;
  long long frame() const { return world.time().frameCount; }
};

TEST_F(RoutineTest, StartRunsAtOnceUpToTheFirstWait) {
  bool before = false, after = false;
  auto r = [&]() -> Routine {
    before = true;
    co_await NextFrame{};
    after = true;
  };
  RoutineHandle h = host.startRoutine(r());
  EXPECT_TRUE(before);
  EXPECT_FALSE(after);
  EXPECT_TRUE(h.running());
  frames(1);
  EXPECT_TRUE(after);
  EXPECT_FALSE(h.running());
}

TEST_F(RoutineTest, NextFrameResumesOncePerFrame) {
  auto r = [&]() -> Routine {
    for (int i = 0; i < 3; ++i) {
      co_await NextFrame{};
      resumedAt.push_back(frame());
    }
  };
  host.startRoutine(r());
  frames(5);
  EXPECT_THAT(resumedAt, ElementsAre(1, 2, 3));
}

TEST_F(RoutineTest, SecondsResumeOnTheFirstFrameAtOrPastTheDuration) {
  struct Case {
    float seconds, dt;
    long long frame;
  } cases[] = {{0.2f, 1.0f / 60, 12},
               {0.5f, 0.2f, 3},
               {0.3f, 0.1f, 3},
               {0.0f, 0.1f, 1},
               {1.5f, 1.0f / 60, 90}};
  for (auto c : cases) {
    World w;
    auto& h = w.createObject().addComponent<Host>();
    long long at = -1;
    auto r = [&](float s) -> Routine {
      co_await Seconds{s};
      at = w.time().frameCount;
    };
    h.startRoutine(r(c.seconds));
    for (int i = 0; i < 200 && at < 0; ++i) w.frame(c.dt);
    EXPECT_EQ(at, c.frame) << c.seconds << " s at frames of " << c.dt;
  }
}

TEST_F(RoutineTest, SecondsFollowScaledTime) {
  world.time().timeScale = 0;
  long long at = -1;
  auto r = [&]() -> Routine {
    co_await Seconds{0.1f};
    at = frame();
  };
  host.startRoutine(r());
  frames(10);
  EXPECT_EQ(at, -1);
  world.time().timeScale = 1;
  frames(5);
  EXPECT_EQ(at, 15);
}

TEST_F(RoutineTest, AfterPhysicsStepResumesOncePerStep) {
  long long steps = 0;
  auto r = [&]() -> Routine {
    for (;;) {
      co_await AfterPhysicsStep{};
      ++steps;
      EXPECT_TRUE(world.time().inPhysicsStep);
    }
  };
  host.startRoutine(r());
  world.frame(0.01f);  // no step this frame
  EXPECT_EQ(steps, 0);
  world.frame(0.01f);  // accumulator reaches one step
  EXPECT_EQ(steps, 1);
  world.frame(0.04f);  // two steps
  EXPECT_EQ(steps, 3);
}

TEST_F(RoutineTest, WaitWhilePollsOncePerFrameAndSkipsWhenAlreadyFalse) {
  int polls = 0;
  bool hold = true;
  auto r = [&]() -> Routine {
    co_await WaitWhile{[&] { return ++polls, false; }};
    resumedAt.push_back(frame());  // did not suspend
    co_await WaitWhile{[&] { return hold; }};
    resumedAt.push_back(frame());
  };
  host.startRoutine(r());
  EXPECT_THAT(resumedAt, ElementsAre(0));
  frames(3);
  hold = false;
  frames(1);
  EXPECT_THAT(resumedAt, ElementsAre(0, 4));
  EXPECT_EQ(polls, 1);
}

struct CountDown : Waitable {
  int left;
  int* polls;
  CountDown(int n, int* p) : left(n), polls(p) {}
  bool keepWaiting() override {
    ++*polls;
    return --left > 0;
  }
};

TEST_F(RoutineTest, WaitablePolledAtOnceThenOncePerFrame) {
  int polls = 0;
  auto r = [&]() -> Routine {
    co_await CountDown(3, &polls);
    resumedAt.push_back(frame());
  };
  host.startRoutine(r());
  EXPECT_EQ(polls, 1);  // the first poll comes in the frame that starts waiting
  frames(1);
  EXPECT_EQ(polls, 2);
  frames(1);
  EXPECT_EQ(polls, 3);
  EXPECT_THAT(resumedAt, ElementsAre(2));
}

TEST_F(RoutineTest, StoppingEndedOrStoppedHandlesDoesNothing) {
  int ticks = 0;
  auto r = [&]() -> Routine {
    for (;;) {
      ++ticks;
      co_await NextFrame{};
    }
  };
  RoutineHandle h = host.startRoutine(r());
  frames(2);
  h.stop();
  h.stop();
  frames(2);
  EXPECT_EQ(ticks, 3);
  auto quick = []() -> Routine { co_return; };
  RoutineHandle done = host.startRoutine(quick());
  EXPECT_FALSE(done.running());
  done.stop();
  RoutineHandle empty;
  empty.stop();
  EXPECT_FALSE(empty.running());
}

TEST_F(RoutineTest, ARoutineCanStopItselfAndAnother) {
  RoutineHandle self, other;
  int otherTicks = 0, selfTicks = 0;
  auto victim = [&]() -> Routine {
    for (;;) {
      ++otherTicks;
      co_await NextFrame{};
    }
  };
  auto killer = [&]() -> Routine {
    co_await NextFrame{};
    ++selfTicks;
    other.stop();
    self.stop();
    co_await NextFrame{};
    ++selfTicks;  // never reached
  };
  other = host.startRoutine(victim());
  self = host.startRoutine(killer());
  frames(3);
  EXPECT_EQ(selfTicks, 1);
  EXPECT_EQ(otherTicks, 2) << "started first, the victim runs once more in frame 1, then never";
  EXPECT_FALSE(self.running());
}

TEST_F(RoutineTest, RoutinesEndWithTheirComponentAndReleaseTheirFrame) {
  auto alive = std::make_shared<int>(0);
  std::weak_ptr<int> watch = alive;
  int ticks = 0;
  auto r = [&ticks](std::shared_ptr<int> keep) -> Routine {
    (void)keep;
    for (;;) {
      ++ticks;
      co_await NextFrame{};
    }
  };
  RoutineHandle h = host.startRoutine(r(std::move(alive)));
  frames(1);
  world.destroy(host);
  EXPECT_FALSE(h.running());
  frames(3);
  EXPECT_EQ(ticks, 2);
  EXPECT_TRUE(watch.expired()) << "the coroutine frame (and what it holds) is destroyed";
}

TEST_F(RoutineTest, AnExceptionEndsOnlyItsRoutine) {
  int good = 0;
  auto bad = [&]() -> Routine {
    co_await NextFrame{};
    throw std::runtime_error("routine broke");
  };
  auto fine = [&]() -> Routine {
    for (;;) {
      ++good;
      co_await NextFrame{};
    }
  };
  RoutineHandle b = host.startRoutine(bad());
  host.startRoutine(fine());
  frames(3);
  EXPECT_FALSE(b.running());
  EXPECT_EQ(good, 4);
  ASSERT_EQ(log::errorCount(), 1);
  EXPECT_THAT(log::lines().back().text, ::testing::HasSubstr("routine broke"));
}

TEST_F(RoutineTest, AnExceptionBeforeTheFirstWaitReturnsAnEndedHandle) {
  auto bad = []() -> Routine {
    throw std::runtime_error("at once");
    co_return;
  };
  RoutineHandle h = host.startRoutine(bad());
  EXPECT_FALSE(h.running());
  EXPECT_EQ(log::errorCount(), 1);
}

// The pointer's down edge, as code that runs per physics step sees it.
struct PressCounter : Component {
  int physicsPresses = 0, framePresses = 0;
  void onPhysicsStep() override { physicsPresses += test::stepInput(world()).wentDown(); }
  void onUpdate() override { framePresses += test::frameInput(world()).wentDown(); }
};

TEST_F(RoutineTest, APressIsSeenOncePerPhysicsStepCodeWhateverTheStepsPerFrame) {
  struct Case {
    const char* name;
    std::vector<float> frameDeltas;  // the press arrives in the first frame
    int physicsPresses;
  } cases[] = {
      {"one step", {0.02f, 0.02f}, 1},
      {"two steps in the press frame", {0.04f, 0.02f}, 1},
      {"no step in the press frame", {0.01f, 0.0f, 0.01f}, 1},
      {"no step at all yet", {0.005f}, 0},
  };
  for (const auto& c : cases) {
    // The pointer reads its own world's step, also when a later world is the current one.
    for (bool laterWorld : {false, true}) {
      SCOPED_TRACE(laterWorld ? "with a later, idle world" : "alone");
      World w;
      std::optional<World> idle;
      if (laterWorld) idle.emplace();
      auto& counter = w.createObject().addComponent<PressCounter>();
      for (size_t i = 0; i < c.frameDeltas.size(); ++i) {
        FrameHooks hooks;
        hooks.input = [&](World& world) {
          hh::test::feedFinger(world.pointer(), {10, 10}, true, i == 0, false);
        };
        w.frame(c.frameDeltas[i], hooks);
      }
      EXPECT_EQ(counter.physicsPresses, c.physicsPresses) << c.name;
      EXPECT_EQ(counter.framePresses, 1) << c.name;
    }
  }
}

// A custom wait that reads the clock it is given: over when its world has run two frames.
struct TwoFrames : Waitable {
  long long start = -1;
  bool keepWaiting() override {
    if (start < 0) start = clock().frameCount;
    return clock().frameCount < start + 2;
  }
};

// Every kind of wait resumes on its own world's clock: a second world, current and idle or
// stepped at its own pace, changes nothing in the first.
TEST_F(RoutineTest, EachWaitKeepsItsWorldsClockWhenAnotherWorldExists) {
  struct Case {
    const char* name;
    Routine (*loop)(World&, int&);
    int perPhase;  // resumes in 36 frames of 1/60 s
  } cases[] = {
      {"seconds",
       [](World&, int& n) -> Routine {
         for (;;) {
           co_await Seconds{0.1f};
           ++n;
         }
       },
       6},
      {"next frame",
       [](World&, int& n) -> Routine {
         for (;;) {
           co_await NextFrame{};
           ++n;
         }
       },
       36},
      {"after a physics step",
       [](World&, int& n) -> Routine {
         for (;;) {
           co_await AfterPhysicsStep{};
           ++n;
         }
       },
       30},
      {"while",
       [](World& w, int& n) -> Routine {
         for (;;) {
           long long until = w.time().frameCount + 3;
           co_await WaitWhile{[&w, until] { return w.time().frameCount < until; }};
           ++n;
         }
       },
       12},
      {"waitable",
       [](World&, int& n) -> Routine {
         for (;;) {
           co_await TwoFrames();
           ++n;
         }
       },
       18},
  };
  const float dt = 1.0f / 60;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World a;
    int na = 0, nb = 0;
    a.createObject().addComponent<Host>().startRoutine(c.loop(a, na));
    for (int i = 0; i < 36; ++i) a.frame(dt);
    EXPECT_EQ(na, c.perPhase) << "alone";

    World b;
    for (int i = 0; i < 36; ++i) a.frame(dt);
    EXPECT_EQ(na, 2 * c.perPhase) << "beside an idle world";

    b.createObject().addComponent<Host>().startRoutine(c.loop(b, nb));
    for (int i = 0; i < 36; ++i) {
      a.frame(dt);
      if (i % 2) b.frame(dt);
    }
    EXPECT_EQ(na, 3 * c.perPhase) << "beside a world at half the pace";
    EXPECT_EQ(nb, c.perPhase / 2);
  }
}

// Stopping a routine while it waits frees what the wait holds, exactly once, whichever way it
// ends. Run under the sanitizers this catches a double free; in any build the count of owners
// must come back to one.
TEST_F(RoutineTest, StoppingMidWaitFreesWhatTheWaitHoldsOnce) {
  struct Holding : Waitable {
    std::shared_ptr<int> keep;
    explicit Holding(std::shared_ptr<int> k) : keep(std::move(k)) {}
    bool keepWaiting() override { return true; }
  };
  struct Wait {
    const char* name;
    Routine (*make)(std::shared_ptr<int>);
  } waits[] = {
      {"a named owning condition",
       [](std::shared_ptr<int> keep) -> Routine {
         std::function<bool()> held = [keep] { return keep != nullptr; };
         co_await WaitWhile{held};
       }},
      {"a named owning closure",
       [](std::shared_ptr<int> keep) -> Routine {
         auto held = [keep] { return keep != nullptr; };
         co_await WaitWhile{held};
       }},
      {"a temporary waitable that owns",
       [](std::shared_ptr<int> keep) -> Routine { co_await Holding(keep); }},
  };
  enum class Stop { Handle, Component, World };
  for (const Wait& wait : waits) {
    for (Stop how : {Stop::Handle, Stop::Component, Stop::World}) {
      SCOPED_TRACE(wait.name);
      SCOPED_TRACE(static_cast<int>(how));
      auto keep = std::make_shared<int>(7);
      {
        World w;
        auto& owner = w.createObject().addComponent<Host>();
        RoutineHandle h = owner.startRoutine(wait.make(keep));
        w.frame(0.02f);
        ASSERT_TRUE(h.running());
        EXPECT_GT(keep.use_count(), 1);
        if (how == Stop::Handle) h.stop();
        if (how == Stop::Component) w.destroy(owner);
        if (how != Stop::World) {
          w.frame(0.02f);
          EXPECT_FALSE(h.running());
          EXPECT_EQ(keep.use_count(), 1);
        }
      }
      EXPECT_EQ(keep.use_count(), 1);
    }
  }
}

// A callable that owns memory cannot be handed to a wait as a temporary (g++ 12 would free it
// twice on a stop mid-wait); a named one, or a temporary that owns nothing, can.
struct OwningCondition {
  std::shared_ptr<int> keep;
  bool operator()() const { return true; }
};
struct PlainCondition {
  const bool* flag;
  bool operator()() const { return *flag; }
};
static_assert(!std::is_constructible_v<WaitWhile, OwningCondition>);
static_assert(std::is_constructible_v<WaitWhile, OwningCondition&>);
static_assert(std::is_constructible_v<WaitWhile, const OwningCondition&>);
static_assert(std::is_constructible_v<WaitWhile, PlainCondition>);
static_assert(!std::is_constructible_v<WaitWhile, std::function<bool()>>);
static_assert(std::is_constructible_v<WaitWhile, std::function<bool()>&>);

TEST_F(RoutineTest, AWaitPolledWithNoClockSaysSo) {
  TwoFrames lost;
  EXPECT_THROW(lost.keepWaiting(), std::logic_error);
  lost.setClock(world.time());
  EXPECT_TRUE(lost.keepWaiting());
}

}  // namespace
}  // namespace hh::test
