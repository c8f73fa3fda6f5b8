#include "engine/core/pointer.h"

#include <algorithm>

namespace hh {

namespace {
// Sample times are written rounded and frame times are summed floats: an event this close
// after a step's time still belongs to that step.
constexpr double kStepTolerance = 1e-6;

bool pressed(const PointerEvent& e) {
  return e.kind == PointerEvent::Kind::Down;
}
}  // namespace

void Pointer::View::clearEdges() {
  wentDown = wentUp = false;
  events.clear();
}

void Pointer::View::apply(const PointerEvent& e, bool keepEvent) {
  position = e.position;
  if (keepEvent) events.push_back(e);
  if (e.takenByUi) return;
  switch (e.kind) {
    case PointerEvent::Kind::Down:
      if (keepEvent && !wentDown) downAt = e.position;
      wentDown = wentDown || keepEvent;
      held = true;
      break;
    case PointerEvent::Kind::Up:
    case PointerEvent::Kind::Cancel:
      wentUp = wentUp || keepEvent;
      held = false;
      break;
    case PointerEvent::Kind::Move:
      break;
  }
}

void Pointer::add(PointerEvent e) {
  incoming_.push_back(e);
  latestPosition_ = e.position;
  if (pressed(e)) latestHeld_ = true;
  if (e.kind == PointerEvent::Kind::Up || e.kind == PointerEvent::Kind::Cancel) latestHeld_ = false;
}

void Pointer::addSample(Vec2 at, bool down, float time) {
  using Kind = PointerEvent::Kind;
  if (down != latestHeld_)
    add({down ? Kind::Down : Kind::Up, at, time});
  else if (at != latestPosition_)
    add({Kind::Move, at, time});
}

void Pointer::beginFrame() {
  frame_.clearEdges();
  const double frameStart = clock_.unscaledTime - clock_.unscaledDeltaTime;
  const float length = std::max(0.0f, clock_.unscaledDeltaTime);
  float last = 0;
  for (PointerEvent e : incoming_) {
    // In order and inside the frame, whatever the source wrote.
    e.time = std::clamp(e.time, last, length);
    last = e.time;
    if (pressed(e)) uiPress_ = takesPress_ && takesPress_(e.position);
    e.takenByUi = uiPress_;
    if (e.kind == PointerEvent::Kind::Up || e.kind == PointerEvent::Kind::Cancel) uiPress_ = false;
    frame_.apply(e);
    pending_.push_back({e, frameStart + e.time});
  }
  incoming_.clear();
  while (pending_.size() > kMaxPending) {
    step_.apply(pending_.front().event, false);
    pending_.pop_front();
  }
}

void Pointer::dropPending() {
  for (const Pending& p : pending_) step_.apply(p.event, false);
  pending_.clear();
}

void Pointer::takeForStep(double at) {
  step_.clearEdges();
  while (!pending_.empty() && pending_.front().at <= at + kStepTolerance) {
    const PointerEvent& e = pending_.front().event;
    if (pressed(e) && step_.wentDown) break;
    step_.apply(e);
    pending_.pop_front();
  }
}

}  // namespace hh
