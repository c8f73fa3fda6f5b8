// A climb played again the one way every copy of it plays (a ghost, a watched link, a best checked
// under new physics): its mode's play scene in a sandbox world of its own, at the climb's level,
// wall and screen, in frames of 1/60 s from the scene's start, each handed the touches timed
// within it. The mode reads the outcome from the scene's own components, names its layers in the
// world, and may place a template in the scene before its first frame (a wall none of the
// levels is).
#pragma once

#include <memory>
#include <string>

#include "app/climb_link.h"
#include "engine/core/world.h"
#include "engine/runtime/replay.h"

namespace hh {
class Template;
}

namespace handhold {

class SandboxRun {
 public:
  static constexpr float kFrameSeconds = 1.0f / 60;
  // A run whose touches have ended and that has not come to its end stops this much later.
  static constexpr double kTailSeconds = 2.0;
  // Frames a mode's check of a finished climb plays per frame of the play scene: under a
  // millisecond a frame, the longest climbs in one to two seconds while the end card comes in.
  static constexpr int kCheckFramesPerFrame = 24;

  SandboxRun(const std::string& scene, const Climb& climb, void (*nameLayers)(hh::World&),
             std::shared_ptr<const hh::Template> placed = nullptr);
  ~SandboxRun();
  SandboxRun(const SandboxRun&) = delete;
  SandboxRun& operator=(const SandboxRun&) = delete;

  void frame();
  // Its touches ended kTailSeconds ago.
  bool pastTail() const;
  hh::World& world() { return *world_; }
  const hh::World& world() const { return *world_; }

 private:
  std::unique_ptr<hh::World> world_;
  hh::ReplayPlayer player_;
  double touchesEnd_ = 0;
};

}  // namespace handhold
