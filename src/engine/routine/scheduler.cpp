/*
 * Runs a world's coroutines from one list. start() gives a routine the world's clock and runs it
 * to its first wait; a wait that suspends leaves a WaitState in the coroutine's promise, which
 * frameStep() and afterPhysicsStep() test to decide whether to resume it. Stopping marks the
 * shared state and destroys the coroutine frame, at once or, for a routine that is executing, when
 * it next suspends. Both passes end by pruning stopped entries.
 */
#include "engine/routine/scheduler.h"

#include <algorithm>

#include "engine/platform/log.h"

namespace hh {

RoutineState::~RoutineState() {
  if (handle) handle.destroy();
}

bool RoutineHandle::running() const {
  auto s = state_.lock();
  return s && !s->stopped;
}

void RoutineHandle::stop() {
  auto s = state_.lock();
  if (!s || s->stopped) return;
  s->stopped = true;
  // A routine that stops itself is destroyed once it has suspended (see resume()).
  if (!s->executing && s->handle) {
    // Only a suspended coroutine may be destroyed; clearing the handle keeps ~RoutineState() from
    // destroying it again.
    s->handle.destroy();
    s->handle = {};
  }
}

Scheduler::~Scheduler() {
  stopAll();
}

RoutineHandle Scheduler::start(Routine routine, const Component* owner, std::string label) {
  auto s = std::make_shared<RoutineState>();
  s->handle = routine.release();
  // Must precede the first resume: the awaitables read the clock through the promise.
  if (s->handle) s->handle.promise().clock = &clock_;
  s->owner = owner;
  s->label = std::move(label);
  routines_.push_back(s);
  RoutineHandle handle{s};
  resume(s);
  return handle;
}

void Scheduler::resume(const std::shared_ptr<RoutineState>& s) {
  if (s->stopped || !s->handle) return;
  s->executing = true;
  s->handle.promise().wait = {};
  s->handle.resume();
  s->executing = false;
  auto& promise = s->handle.promise();
  // The promise lives in the coroutine frame, so the error is logged before destroy() below.
  if (promise.error) {
    try {
      std::rethrow_exception(promise.error);
    } catch (const std::exception& e) {
      log::error("routine " + s->label + " failed: " + e.what());
    } catch (...) {
      log::error("routine " + s->label + " failed with an unknown exception");
    }
    s->stopped = true;
  }
  if (s->handle.done()) s->stopped = true;
  if (s->stopped) {
    s->handle.destroy();
    s->handle = {};
  }
}

void Scheduler::afterPhysicsStep() {
  long long step = clock_.physicsStepCount;
  // Index loop: routines started during the pass join the list and wait for a later step.
  size_t n = routines_.size();
  for (size_t i = 0; i < n; ++i) {
    // A copy, not a reference: a resumed routine may start another, and that push_back can move
    // the list's storage.
    auto s = routines_[i];
    if (s->stopped || !s->handle) continue;
    const WaitState& w = s->handle.promise().wait;
    // A wait begun at step count 7 resumes once the count reaches 8.
    if (w.kind == WaitKind::AfterPhysicsStep && step > w.afterStep) resume(s);
  }
  prune();
}

bool Scheduler::readyInFrameStep(RoutineState& s) {
  const WaitState& w = s.handle.promise().wait;
  long long frame = clock_.frameCount;
  switch (w.kind) {
    case WaitKind::NextFrame:
      // Awaited in frame 10, it resumes in frame 11 at the earliest.
      return frame > w.afterFrame;
    case WaitKind::Seconds:
      // A small tolerance absorbs the rounding of summed frame deltas (12 x 1/60 s is 0.2 s).
      return frame > w.afterFrame && clock_.time + 1e-5 >= w.until;
    case WaitKind::While:
      return frame > w.afterFrame && !w.condition();
    case WaitKind::Waitable:
      if (frame <= w.afterFrame) return false;
      w.waitable->setClock(clock_);
      return !w.waitable->keepWaiting();
    default:
      return false;
  }
}

void Scheduler::frameStep() {
  size_t n = routines_.size();
  for (size_t i = 0; i < n; ++i) {
    auto s = routines_[i];
    if (s->stopped || !s->handle) continue;
    bool ready = false;
    try {
      ready = readyInFrameStep(*s);
    } catch (const std::exception& e) {
      log::error("routine " + s->label + " wait failed: " + e.what());
      RoutineHandle(s).stop();
      continue;
    }
    if (ready) resume(s);
  }
  prune();
}

// Leaves the stopped entries in the list, so a pass under way keeps its indexes; the next prune()
// drops them.
void Scheduler::stopOwnedBy(const Component* owner) {
  for (auto& s : routines_)
    if (s->owner == owner) RoutineHandle(s).stop();
}

void Scheduler::stopAll() {
  for (auto& s : routines_) RoutineHandle(s).stop();
  prune();
}

size_t Scheduler::runningCount() const {
  return std::count_if(routines_.begin(), routines_.end(),
                       [](const auto& s) { return !s->stopped; });
}

void Scheduler::prune() {
  std::erase_if(routines_, [](const auto& s) { return s->stopped && !s->executing; });
}

}  // namespace hh
