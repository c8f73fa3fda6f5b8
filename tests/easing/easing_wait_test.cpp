#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "easing/simple_easing.h"
#include "engine/core/world.h"

namespace {

// One call seen by the test: the curve's argument ('f') or the value callback ('v'), and the
// frame it came in.
struct Call {
  char kind;
  float value;
  long long frame;
  friend bool operator==(const Call&, const Call&) = default;
};

std::ostream& operator<<(std::ostream& os, const Call& c) {
  return os << c.kind << "(" << c.value << ")@" << c.frame;
}

// Starts a frame routine that waits on one easing wait, and records every call the wait makes.
// The curve is p * 10, so each value shows which argument produced it.
class EasedThing : public hh::Component {
 public:
  float duration = 0.5f;
  bool isUnscaledTime = false;
  std::vector<Call> calls;
  long long resumedAt = -1;

  void onStart() override { startRoutine(run()); }

 private:
  long long frame() const { return world().time().frameCount; }
  hh::Routine run() {
    co_await SimpleEasing::WaitForEasing(
        [this](float v) {
          calls.push_back({'v', v, frame()});
        },
        duration,
        [this](float p) {
          calls.push_back({'f', p, frame()});
          return p * 10.0f;
        },
        isUnscaledTime);
    resumedAt = frame();
  }
};

class EasingWaitTest : public ::testing::Test {
 protected:
  hh::World world;
};

// The running steps, frame by frame: func(p) and then the value p * 10, and on the last step
// the extra 1. Progress values are hand-summed in float: 0.2f + 0.2f + 0.2f rounds to 0.6f, so
// 0.6f / 0.5f is 1.2f; the quarter steps are exact.
struct ClockCase {
  const char* name;
  float timeScale;
  bool isUnscaledTime;
  float frameDelta, duration;
  std::vector<float> progress;  // func's argument on frames 2, 3, ...
  bool ends;                    // on the frame of the last progress value
};

TEST_F(EasingWaitTest, StepsOncePerFrameOnTheChosenClock) {
  const int kFrames = 8;
  const ClockCase cases[] = {
      {"scaled", 1.0f, false, 0.2f, 0.5f, {0.4f, 0.8f, 1.2f}, true},
      {"stopped scaled", 0.0f, false, 0.2f, 0.5f, std::vector<float>(kFrames - 1, 0.0f), false},
      {"unscaled while stopped", 0.0f, true, 0.2f, 0.5f, {0.4f, 0.8f, 1.2f}, true},
      {"half-speed scaled", 0.5f, false, 0.5f, 1.0f, {0.25f, 0.5f, 0.75f, 1.0f}, true},
      {"half-speed unscaled", 0.5f, true, 0.5f, 1.0f, {0.5f, 1.0f}, true},
  };
  for (const ClockCase& c : cases)
    for (bool laterWorld : {false, true}) {
      SCOPED_TRACE(c.name);
      // The wait steps on its own world's clock, also when a later, idle world is current.
      SCOPED_TRACE(laterWorld ? "with a later, idle world" : "alone");
      hh::World local;
      std::optional<hh::World> idle;
      if (laterWorld) idle.emplace();
      local.time().timeScale = c.timeScale;
      auto& thing = local.createObject("Thing").addComponent<EasedThing>();
      thing.duration = c.duration;
      thing.isUnscaledTime = c.isUnscaledTime;
      for (int i = 0; i < kFrames; ++i) local.frame(c.frameDelta);

      // Frame 1: 0 from the constructor; the first poll, at once in co_await, calls nothing.
      std::vector<Call> want{{'v', 0.0f, 1}};
      long long f = 2;
      for (float p : c.progress) {
        want.push_back({'f', p, f});
        want.push_back({'v', p * 10.0f, f});
        ++f;
      }
      if (c.ends) want.push_back({'v', 1.0f, f - 1});
      EXPECT_EQ(thing.calls, want);
      // The routine goes on in the frame whose poll answered false.
      EXPECT_EQ(thing.resumedAt, c.ends ? f - 1 : -1);
    }
}

TEST_F(EasingWaitTest, NoPositiveDurationEndsOnTheFirstPollWithoutTheCurve) {
  for (float duration : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
    SCOPED_TRACE(duration);
    hh::World local;
    auto& thing = local.createObject("Thing").addComponent<EasedThing>();
    thing.duration = duration;
    for (int i = 0; i < 3; ++i) local.frame(0.2f);
    EXPECT_EQ(thing.calls, (std::vector<Call>{{'v', 0.0f, 1}, {'v', 1.0f, 1}}));
    EXPECT_EQ(thing.resumedAt, 1);  // never suspended
  }
}

TEST_F(EasingWaitTest, ConstructorHandsZeroAtOnceAndAnEndedWaitStaysQuiet) {
  std::vector<float> values;
  int curveCalls = 0;
  SimpleEasing::WaitForEasing wait([&](float v) { values.push_back(v); }, 0.3f,
                                   [&](float p) {
                                     ++curveCalls;
                                     return p;
                                   },
                                   false);
  EXPECT_EQ(values, std::vector<float>{0.0f});  // the plain 0, before any poll

  // Polled by hand rather than by a routine, the wait is told whose clock to read.
  wait.setClock(world.time());
  EXPECT_TRUE(wait.keepWaiting());  // arms
  int polls = 0;
  for (; polls < 10; ++polls) {
    world.frame(0.2f);
    if (!wait.keepWaiting()) break;
  }
  EXPECT_EQ(polls, 1);  // 0.2 < 0.3, then 0.4
  ASSERT_EQ(values.size(), 4u);
  EXPECT_EQ(values.back(), 1.0f);

  for (int i = 0; i < 3; ++i) {
    world.frame(0.2f);
    EXPECT_FALSE(wait.keepWaiting());
  }
  EXPECT_EQ(values.size(), 4u);
  EXPECT_EQ(curveCalls, 2);
}

// The game's own call: a curve named directly, through the function-pointer constructor.
class CameraGlide : public hh::Component {
 public:
  std::vector<float> heights;
  void onStart() override { startRoutine(glide()); }

 private:
  hh::Routine glide() {
    co_await SimpleEasing::WaitForEasing([&](float v) { heights.push_back(v); }, 0.5f,
                                         SimpleEasing::QuartOut, false);
  }
};

TEST_F(EasingWaitTest, NamedCurveOvershootsToJustBelowOneBeforeTheFinalOne) {
  auto& glide = world.createObject("Camera").addComponent<CameraGlide>();
  for (int i = 0; i < 5; ++i) world.frame(0.2f);
  // 1 - (1 - p)^4 at p = 0.4, 0.8, 1.2: 1 - 0.1296, 1 - 0.0016, 1 - 0.0016.
  ASSERT_EQ(glide.heights.size(), 5u);
  EXPECT_EQ(glide.heights[0], 0.0f);
  EXPECT_NEAR(glide.heights[1], 0.8704f, 1e-6f);
  EXPECT_NEAR(glide.heights[2], 0.9984f, 1e-6f);
  EXPECT_NEAR(glide.heights[3], 0.9984f, 1e-6f);
  EXPECT_LT(glide.heights[3], 1.0f);
  EXPECT_EQ(glide.heights[4], 1.0f);
}

// Stopping a routine in the middle of an easing wait frees what the wait's callbacks own once,
// whether the routine is stopped, its component destroyed, or its world ended. Under the
// sanitizers a double free fails at once; in any build the owner count must come back to one.
TEST_F(EasingWaitTest, StoppingMidWaitFreesTheCallbacksOnce) {
  struct Host : hh::Component {};
  struct Form {
    const char* name;
    hh::Routine (*make)(std::shared_ptr<int>);
  } forms[] = {
      {"a temporary wait with named owning callbacks",
       [](std::shared_ptr<int> keep) -> hh::Routine {
         std::function<void(float)> show = [keep](float v) { *keep = static_cast<int>(v * 100); };
         auto curve = [keep](float p) { return p + 0 * static_cast<float>(*keep); };
         co_await SimpleEasing::WaitForEasing(show, 1.0f, curve, false);
       }},
      {"a temporary wait with a named owning callback and a named curve",
       [](std::shared_ptr<int> keep) -> hh::Routine {
         std::function<void(float)> show = [keep](float v) { *keep = static_cast<int>(v * 100); };
         co_await SimpleEasing::WaitForEasing(show, 1.0f, SimpleEasing::Liner, false);
       }},
      {"a named wait on the unscaled clock",
       [](std::shared_ptr<int> keep) -> hh::Routine {
         auto show = [keep](float v) { *keep = static_cast<int>(v * 100); };
         auto curve = [keep](float p) { return p; };
         SimpleEasing::WaitForEasing glide(show, 1.0f, curve, true);
         co_await glide;
       }},
  };
  enum class Stop { Handle, Component, World };
  for (const Form& form : forms) {
    for (Stop how : {Stop::Handle, Stop::Component, Stop::World}) {
      SCOPED_TRACE(form.name);
      SCOPED_TRACE(static_cast<int>(how));
      auto keep = std::make_shared<int>(0);
      {
        hh::World local;
        auto& owner = local.createObject("Owner").addComponent<Host>();
        hh::RoutineHandle h = owner.startRoutine(form.make(keep));
        for (int i = 0; i < 3; ++i) local.frame(0.1f);
        ASSERT_TRUE(h.running());
        EXPECT_EQ(*keep, 30) << "three steps of 0.1 s into one second";
        EXPECT_GT(keep.use_count(), 1);
        if (how == Stop::Handle) h.stop();
        if (how == Stop::Component) local.destroy(owner);
        if (how != Stop::World) {
          local.frame(0.1f);
          EXPECT_FALSE(h.running());
          EXPECT_EQ(*keep, 30) << "no step after the stop";
          EXPECT_EQ(keep.use_count(), 1);
        }
      }
      EXPECT_EQ(keep.use_count(), 1);
    }
  }
}

// Callbacks that own memory cannot be handed over as temporaries (g++ 12 frees a lambda
// temporary of a co_await twice on a stop mid-wait); named ones and owning-nothing ones can.
struct OwningShow {
  std::shared_ptr<int> keep;
  void operator()(float) const {}
};
struct OwningCurve {
  std::shared_ptr<int> keep;
  float operator()(float p) const { return p; }
};
struct PlainShow {
  float* out;
  void operator()(float v) const { *out = v; }
};
using Wait = SimpleEasing::WaitForEasing;
using Curve = SimpleEasing::EasingFunc;
static_assert(!std::is_constructible_v<Wait, OwningShow, float, Curve, bool>);
static_assert(std::is_constructible_v<Wait, OwningShow&, float, Curve, bool>);
static_assert(std::is_constructible_v<Wait, PlainShow, float, Curve, bool>);
static_assert(!std::is_constructible_v<Wait, PlainShow, float, OwningCurve, bool>);
static_assert(std::is_constructible_v<Wait, PlainShow, float, OwningCurve&, bool>);
static_assert(!std::is_constructible_v<Wait, std::function<void(float)>, float, Curve, bool>);
static_assert(std::is_constructible_v<Wait, const std::function<void(float)>&, float, Curve, bool>);

TEST_F(EasingWaitTest, ARunningWaitPolledWithNoClockSaysSo) {
  Wait wait([](float) {}, 1.0f, SimpleEasing::Liner, false);
  EXPECT_TRUE(wait.keepWaiting());  // arming reads no clock
  EXPECT_THROW(wait.keepWaiting(), std::logic_error);
}

}  // namespace
