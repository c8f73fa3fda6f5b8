#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
  } cases[] = {{0.2f, 1.0f / 60, 12}, {0.5f, 0.2f, 3}, {0.3f, 0.1f, 3}, {0.0f, 0.1f, 1}, {1.5f, 1.0f / 60, 90}};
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
  void onPhysicsStep() override { physicsPresses += world().pointer().wentDown(); }
  void onUpdate() override { framePresses += world().pointer().wentDown(); }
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
    World w;
    auto& counter = w.createObject().addComponent<PressCounter>();
    for (size_t i = 0; i < c.frameDeltas.size(); ++i) {
      FrameHooks hooks;
      hooks.input = [&](World& world) { world.pointer().setFrameState({10, 10}, true, i == 0, false); };
      w.frame(c.frameDeltas[i], hooks);
    }
    EXPECT_EQ(counter.physicsPresses, c.physicsPresses) << c.name;
    EXPECT_EQ(counter.framePresses, 1) << c.name;
  }
}

}  // namespace
}  // namespace hh::test
