// A headless world you can step, and a component that records what happens to it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/platform/log.h"

namespace hh::test {

// Frames of exactly one physics step each, whatever the accumulator holds after frames of
// another length: each frame's delta is what is left of the step. `beforeEndOfFrame` runs in
// each frame after its step, while what the step destroyed (a broken joint) still exists.
inline void physicsFrames(World& world, int n,
                          const std::function<void(World&)>& beforeEndOfFrame = {}) {
  FrameHooks hooks;
  hooks.draw = beforeEndOfFrame;
  for (int i = 0; i < n; ++i) {
    Time& t = world.time();
    long long before = t.physicsStepCount;
    world.frame(static_cast<float>((t.fixedDeltaTime - t.physicsAccumulator) / t.timeScale), hooks);
    ASSERT_EQ(t.physicsStepCount, before + 1) << "a frame meant to hold one physics step";
  }
}

class WorldTest : public ::testing::Test {
 protected:
  WorldTest() {
    log::setEcho(false);
    log::clear();
  }
  ~WorldTest() override { log::setEcho(true); }

  // Frames of exactly one physics step each.
  void frames(int n, float dt = 0.02f) {
    for (int i = 0; i < n; ++i) world.frame(dt);
  }
  SceneObject& object(const std::string& name = "Object") { return world.createObject(name); }

  std::vector<std::string> journal;  // declared before the world, so it outlives it
  World world;
};

// Appends "<name>:<event>" to a shared journal for every lifecycle call.
class Recorder : public Component {
 public:
  Recorder() = default;
  Recorder(std::vector<std::string>* journal, std::string name)
      : journal_(journal), name_(std::move(name)) {}
  void onCreate() override { note("create"); }
  void onStart() override { note("start"); }
  void onUpdate() override { note("update"); }
  void onPhysicsStep() override { note("physics"); }
  void onDestroy() override { note("destroy"); }
  void onEnable() override { note("enable"); }
  void onDisable() override { note("disable"); }

 private:
  void note(const char* e) {
    if (journal_) journal_->push_back(name_ + ":" + e);
  }
  std::vector<std::string>* journal_ = nullptr;
  std::string name_;
};

}  // namespace hh::test
