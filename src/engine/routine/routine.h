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
// ends with it. An exception escaping a routine is logged and ends that routine only. Every wait
// reads the clocks of the world whose scheduler runs the routine, never another world's.
//
// A callable handed to a wait as a temporary (WaitWhile{[&] { ... }}) must own nothing: g++ 12
// destroys a lambda temporary of a co_await expression twice when the routine is stopped while
// it waits there. Capture by reference or plain values, or name the callable first; a
// temporary that owns memory does not compile.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/routine/clock.h"
#include "engine/routine/coroutine.h"

namespace hh {

class Component;
class Scheduler;

// Base for custom waitable objects: polled once per frame while a routine waits on it.
class Waitable {
 public:
  virtual ~Waitable() = default;
  virtual bool keepWaiting() = 0;

  // The clocks of the world whose routine waits here; the scheduler sets them before each
  // poll. Code that polls by hand (a test) sets them itself.
  void setClock(const Time& clock) { clock_ = &clock; }

 protected:
  // Throws when no clock was ever set: a wait polled outside any routine has no world to read.
  const Time& clock() const {
    if (!clock_) throw std::logic_error("a wait was polled with no clock: await it in a routine");
    return *clock_;
  }

 private:
  const Time* clock_ = nullptr;
};

// A callable that can be handed to a wait: a named one, or a temporary that owns nothing (see
// the top of this file).
template <class F>
concept AwaitSafeCallable =
    std::is_lvalue_reference_v<F> || std::is_trivially_destructible_v<std::remove_cvref_t<F>>;

enum class WaitKind { None, NextFrame, AfterPhysicsStep, Seconds, While, Waitable };

struct WaitState {
  WaitKind kind = WaitKind::None;
  double until = 0;                 // Seconds: scaled time to reach
  long long afterStep = 0;          // AfterPhysicsStep: physics step count to pass
  long long afterFrame = 0;         // frame count to pass before the next poll/resume
  std::function<bool()> condition;  // While
  Waitable* waitable = nullptr;     // Waitable (owned by the awaiting coroutine frame)
};

class Routine {
 public:
  struct promise_type {
    WaitState wait;
    const Time* clock = nullptr;  // the running world's, set by the scheduler before the first run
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

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const {
    auto& p = h.promise();
    p.wait = {WaitKind::NextFrame, 0, 0, p.clock->frameCount, {}, nullptr};
  }
  void await_resume() const noexcept {}
};

struct AfterPhysicsStep {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const {
    auto& p = h.promise();
    p.wait = {WaitKind::AfterPhysicsStep, 0, p.clock->physicsStepCount, 0, {}, nullptr};
  }
  void await_resume() const noexcept {}
};

struct Seconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const {
    auto& p = h.promise();
    p.wait = {WaitKind::Seconds, p.clock->time + seconds, 0, p.clock->frameCount, {}, nullptr};
  }
  void await_resume() const noexcept {}
};

// Waits while the condition holds; does not suspend when it is already false. A class, not an
// aggregate: g++ 12 destroys an aggregate temporary of a co_await twice on a stop mid-wait.
class WaitWhile {
 public:
  template <class F>
  requires AwaitSafeCallable<F> && std::is_invocable_r_v<bool, F&> WaitWhile(F&& condition)
      : condition_(std::forward<F>(condition)) {}

  bool await_ready() const { return !condition_(); }
  void await_suspend(Routine::Handle h) {
    auto& p = h.promise();
    p.wait = {WaitKind::While, 0, 0, p.clock->frameCount, std::move(condition_), nullptr};
  }
  void await_resume() const noexcept {}

 private:
  std::function<bool()> condition_;
};

// co_await on any Waitable: the first poll happens at once, later ones once per frame.
struct WaitableAwaiter {
  Waitable& w;
  bool await_ready() const noexcept { return false; }
  // False (go on at once) when the first poll already says the wait is over.
  bool await_suspend(Routine::Handle h) const {
    auto& p = h.promise();
    w.setClock(*p.clock);
    if (!w.keepWaiting()) return false;
    p.wait = {WaitKind::Waitable, 0, 0, p.clock->frameCount, {}, &w};
    return true;
  }
  void await_resume() const noexcept {}
};
inline WaitableAwaiter operator co_await(Waitable& w) {
  return {w};
}
inline WaitableAwaiter operator co_await(Waitable&& w) {
  return {w};
}

}  // namespace hh
