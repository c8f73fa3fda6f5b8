// The scheduler that owns every running frame routine and resumes each when its wait is over.
// It belongs to one world and reads that world's clocks only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/routine/routine.h"

namespace hh {

struct RoutineState {
  Routine::Handle handle;
  const Component* owner = nullptr;
  std::string label;  // for error messages
  bool executing = false;
  bool stopped = false;  // ended, stopped or failed: the frame is (or will be) destroyed
  ~RoutineState();
};

class Scheduler {
 public:
  explicit Scheduler(const Time& clock) : clock_(clock) {}
  Scheduler(const Scheduler&) = delete;
  ~Scheduler();

  // Runs the routine at once up to its first wait; returns a handle that is already ended
  // when the routine finished or failed in that first run.
  RoutineHandle start(Routine routine, const Component* owner, std::string label = {});

  // Resumes routines waiting for the physics step that has just ended.
  void afterPhysicsStep();
  // Resumes routines waiting on frames, seconds, conditions and waitables.
  void frameStep();
  // Ends every routine owned by the component (it is being destroyed).
  void stopOwnedBy(const Component* owner);
  void stopAll();

  size_t runningCount() const;

 private:
  void resume(const std::shared_ptr<RoutineState>& s);
  bool readyInFrameStep(RoutineState& s);
  void prune();

  const Time& clock_;
  std::vector<std::shared_ptr<RoutineState>> routines_;
};

}  // namespace hh
