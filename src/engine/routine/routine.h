// Frame routines: C++20 coroutines resumed by the world's scheduler.
//
//   hh::Routine Blink(Light& l) {
//     for (;;) { l.toggle(); co_await hh::Seconds{0.5f}; }
//   }
//   handle = startRoutine(Blink(light));   // runs at once up to its first wait
//
// Waits: NextFrame{}, AfterPhysicsStep{}, Seconds{s} (scaled time, resumes on the first frame
// at or past it), WaitWhile{cond} (polled once per frame), and any Waitable (keepWaiting()
// polled at once, then once per frame). A routine belongs to the component that started it and
// ends with it. An exception escaping a routine is logged and ends that routine only.
#pragma once

#include "engine/routine/coroutine.h"
#include <exception>
#include <functional>
#include <memory>
#include <string>

namespace hh {

class Component;
class Scheduler;

// Base for custom waitable objects: polled once per frame while a routine waits on it.
class Waitable {
 public:
  virtual ~Waitable() = default;
  virtual bool keepWaiting() = 0;
};

enum class WaitKind { None, NextFrame, AfterPhysicsStep, Seconds, While, Waitable };

struct WaitState {
  WaitKind kind = WaitKind::None;
  double until = 0;                   // Seconds: scaled time to reach
  long long afterStep = 0;            // AfterPhysicsStep: physics step count to pass
  long long afterFrame = 0;           // frame count to pass before the next poll/resume
  std::function<bool()> condition;    // While
  Waitable* waitable = nullptr;       // Waitable (owned by the awaiting coroutine frame)
};

class Routine {
 public:
  struct promise_type {
    WaitState wait;
    std::exception_ptr error;
    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
  Routine& operator=(Routine&&) = delete;
  ~Routine() {
    if (h_) h_.destroy();
  }
  Handle release() {
    Handle h = h_;
    h_ = {};
    return h;
  }

 private:
  explicit Routine(Handle h) : h_(h) {}
  Handle h_;
};

struct RoutineState;

// Refers to a started routine; stopping one that has ended or was stopped does nothing.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(std::weak_ptr<RoutineState> s) : state_(std::move(s)) {}
  bool running() const;
  void stop();
  explicit operator bool() const { return !state_.expired(); }

 private:
  std::weak_ptr<RoutineState> state_;
};

// ---- awaitables -------------------------------------------------------------------------

namespace detail {
// The clock facts an awaitable needs when it suspends; filled from the current world.
double scaledTimeNow();
long long frameNow();
long long physicsStepNow();
bool inPhysicsPhase();
}  // namespace detail

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const {
    h.promise().wait = {WaitKind::NextFrame, 0, 0, detail::frameNow(), {}, nullptr};
  }
  void await_resume() const noexcept {}
};

struct AfterPhysicsStep {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const {
    h.promise().wait = {WaitKind::AfterPhysicsStep, 0, detail::physicsStepNow(), 0, {}, nullptr};
  }
  void await_resume() const noexcept {}
};

struct Seconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const {
    h.promise().wait = {WaitKind::Seconds, detail::scaledTimeNow() + seconds, 0, detail::frameNow(),
                        {}, nullptr};
  }
  void await_resume() const noexcept {}
};

// Waits while the condition holds; does not suspend when it is already false.
struct WaitWhile {
  std::function<bool()> condition;
  bool await_ready() const { return !condition(); }
  void await_suspend(Routine::Handle h) const {
    h.promise().wait = {WaitKind::While, 0, 0, detail::frameNow(), condition, nullptr};
  }
  void await_resume() const noexcept {}
};

// co_await on any Waitable: the first poll happens at once, later ones once per frame.
struct WaitableAwaiter {
  Waitable& w;
  bool await_ready() const { return !w.keepWaiting(); }
  void await_suspend(Routine::Handle h) const {
    h.promise().wait = {WaitKind::Waitable, 0, 0, detail::frameNow(), {}, &w};
  }
  void await_resume() const noexcept {}
};
inline WaitableAwaiter operator co_await(Waitable& w) { return {w}; }
inline WaitableAwaiter operator co_await(Waitable&& w) { return {w}; }

}  // namespace hh
