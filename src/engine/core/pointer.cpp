/*
 * Turns raw pointer events into a history ordered by time that play can query by window. add and
 * addSample queue events; arrive then fits their times to the frame, asks the UI about each press
 * and stores each event beside the state it leaves play in. input and stateAt search that history
 * by time, and stepInputEnd decides where a physics step's window closes. Trimming the front folds
 * the dropped state into before_, so queries about earlier times still have an answer.
 */
#include "engine/core/pointer.h"

#include <algorithm>
#include <cmath>

namespace hh {

namespace {
bool lifted(const PointerEvent& e) {
  return e.kind == PointerEvent::Kind::Up || e.kind == PointerEvent::Kind::Cancel;
}
}  // namespace

PointerInput::PointerInput(std::span<const PointerEvent> events, PointerState end)
    : events_(events), end_(end) {
  for (const PointerEvent& e : events) {
    if (e.takenByUi) continue;
    if (e.kind == PointerEvent::Kind::Down && !wentDown_) {
      wentDown_ = true;
      downAt_ = e.position;
    }
    wentUp_ = wentUp_ || lifted(e);
  }
}

void Pointer::add(PointerEvent e) {
  incoming_.push_back(e);
  latestPosition_ = e.position;
  if (e.kind == PointerEvent::Kind::Down) latestHeld_ = true;
  if (lifted(e)) latestHeld_ = false;
}

void Pointer::addSample(Vec2 at, bool down, double time) {
  using Kind = PointerEvent::Kind;
  // Compares with everything queued so far, not with what has arrived. A sample that both moves
  // and presses makes a single Down at the new point.
  if (down != latestHeld_)
    add({down ? Kind::Down : Kind::Up, at, time});
  else if (at != latestPosition_)
    add({Kind::Move, at, time});
}

void Pointer::arrive(double from, double frameEnd) {
  // Inside the frame: after its start, which is the last frame's end.
  const double first = std::nextafter(from, frameEnd + 1);
  double last = events_.empty() ? first : std::max(first, events_.back().time);
  PointerState state = after_.empty() ? before_ : after_.back();
  for (PointerEvent e : incoming_) {
    // Ordering: never before the event ahead of it, nor past the frame's end.
    e.time = std::max(std::min(e.time, frameEnd), std::max(first, last));
    if (e.kind == PointerEvent::Kind::Down) {
      e.time = std::max(e.time, std::nextafter(last, frameEnd + 1));
      uiPress_ = takesPress_ && takesPress_(e.position);
    }
    last = e.time;
    // uiPress_ outlives the call, so moves in later frames still go to the UI; clearing it only
    // after this line leaves the release with the UI too.
    e.takenByUi = uiPress_;
    if (lifted(e)) uiPress_ = false;
    state.position = e.position;
    if (!e.takenByUi && e.kind == PointerEvent::Kind::Down) state.held = true;
    if (!e.takenByUi && lifted(e)) state.held = false;
    events_.push_back(e);
    after_.push_back(state);
  }
  incoming_.clear();
  if (events_.size() > kMaxKept) forgetFirst(events_.size() - kMaxKept);
}

double Pointer::stepInputEnd(double after, double stepTime) const {
  // Sample times are written rounded and frame times are summed floats: an event this close
  // after a step's time still belongs to that step.
  constexpr double kStepTolerance = 1e-6;
  const double stepEnd = stepTime + kStepTolerance;
  bool pressed = false;
  for (size_t i = firstAfter(after); i < events_.size() && events_[i].time <= stepEnd; ++i) {
    if (events_[i].kind != PointerEvent::Kind::Down) continue;
    // Presses at 0.010 and 0.014 with a release at 0.012: a step at 0.016 ends its window at
    // 0.012.
    if (pressed) return events_[i - 1].time;
    pressed = true;
  }
  return stepEnd;
}

void Pointer::forgetUpTo(double time) {
  forgetFirst(firstAfter(time));
}

void Pointer::forgetFirst(size_t n) {
  if (n == 0) return;
  before_ = after_[n - 1];
  events_.erase(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(n));
  after_.erase(after_.begin(), after_.begin() + static_cast<std::ptrdiff_t>(n));
}

size_t Pointer::firstAfter(double time) const {
  // An event exactly at the time counts as before the result, which makes windows open at the
  // start and closed at the end.
  auto it = std::upper_bound(events_.begin(), events_.end(), time,
                             [](double t, const PointerEvent& e) { return t < e.time; });
  return static_cast<size_t>(it - events_.begin());
}

PointerInput Pointer::input(InputWindow window) const {
  // A window whose end lies before its start comes out empty instead of wrapping the count.
  const size_t from = firstAfter(window.after), to = std::max(from, firstAfter(window.upTo));
  return PointerInput(std::span<const PointerEvent>(events_).subspan(from, to - from),
                      stateAt(window.upTo));
}

PointerState Pointer::stateAt(double time) const {
  const size_t n = firstAfter(time);
  return n == 0 ? before_ : after_[n - 1];
}

void Pointer::dropPending() {
  if (!events_.empty()) resumesAfter_ = std::max(resumesAfter_, events_.back().time);
}

}  // namespace hh
