#include <gtest/gtest.h>

#include <cmath>
#include <limits>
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
        [this](float v) { calls.push_back({'v', v, frame()}); }, duration,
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
  for (const ClockCase& c : cases) {
    SCOPED_TRACE(c.name);
    hh::World local;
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

}  // namespace
