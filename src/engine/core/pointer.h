// The one pointer: the mouse on desktop, the first active touch on a phone, a replay or a test.
//
// Input is a history of events (down, move, up, cancel), each with its position and its time:
// unscaled seconds since the world began, taken from when the finger moved. The order of the
// events is the order of their times. A consumer asks for what the finger did in a window of
// time it names, (after, upTo], or for the state at a time; nothing depends on when it asks.
// The world names two windows (Time::stepInput, Time::frameInput): a physics step reads its
// own, so a press carries its own position and a quick swipe over one long frame is not
// squeezed into one point.
//
// One press path: as a press arrives the UI says whether it takes it (Dear ImGui's
// WantCaptureMouse); a press it took, and its moves and release, are the UI's, and play reads
// none of them as its own, so no mode hit-tests buttons.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "engine/core/math.h"
#include "engine/routine/clock.h"

namespace hh {

struct PointerEvent {
  enum class Kind { Down, Move, Up, Cancel };
  Kind kind = Kind::Move;
  Vec2 position{};         // screen pixels, origin bottom-left
  double time = 0;         // unscaled seconds since the world began
  bool takenByUi = false;  // a press the UI took, or a move or release of one
};

// Play's view of the finger at a time: where it is, and whether a press of play's holds it.
struct PointerState {
  Vec2 position{};
  bool held = false;
};

// What the finger did in a window of time, as play reads it.
class PointerInput {
 public:
  PointerInput(std::span<const PointerEvent> events, PointerState end);
  // Every event in the window, the UI's too, in order.
  std::span<const PointerEvent> events() const { return events_; }
  Vec2 position() const { return end_.position; }
  bool held() const { return end_.held; }
  bool wentDown() const { return wentDown_; }
  // Where the window's first press of play's went down; position() when there was none.
  Vec2 downPosition() const { return wentDown_ ? downAt_ : end_.position; }
  // Went up or was cancelled.
  bool wentUp() const { return wentUp_; }

 private:
  std::span<const PointerEvent> events_;
  PointerState end_;
  bool wentDown_ = false, wentUp_ = false;
  Vec2 downAt_{};
};

class Pointer {
 public:
  // ---- Fed by the platform, a replay or a test, in order, before or in the frame's input phase.
  void add(PointerEvent e);
  // A sample of the finger (a replay's, a test's): at `at`, down or not, at `time`. Adds the
  // event it makes against the state so far; none when nothing changed. A time before the
  // frame counts as its start.
  void addSample(Vec2 at, bool down, double time = 0);

  // The UI's answer to a press at a point: whether it takes it. Asked once per press, as the
  // frame's input arrives; none set, play has every press.
  void setPressCapture(std::function<bool(Vec2)> takesPress) {
    takesPress_ = std::move(takesPress);
  }

  // ---- Read by the game.
  PointerInput input(InputWindow window) const;
  PointerState stateAt(double time) const;

  // What the finger did until now is not play's: play's next window starts after it, and the
  // state it leaves stays (what the finger did while play stood still, a pause, must not reach
  // play when it runs again).
  void dropPending();
  // Where play's next window may start: after the events dropPending let go of.
  double playResumesAfter() const { return resumesAfter_; }

  bool multiTouchEnabled = true;

 private:
  friend class World;
  // A history of events past any window in use: a stalled clock must not grow it.
  static constexpr size_t kMaxKept = 1024;

  // The frame takes what was added, each event inside (from, frameEnd] and in order, whatever
  // the source wrote; a press strictly after the event before it, so a window can end between
  // them.
  void arrive(double from, double frameEnd);
  // Where a physics step's window from `after` ends: at its time, or just before a second
  // press, which waits for the next step (no press is lost or merged).
  double stepInputEnd(double after, double stepTime) const;
  // Lets go of the events at or before the time: no window will ask for them again.
  void forgetUpTo(double time);
  void forgetFirst(size_t n);
  size_t firstAfter(double time) const;

  std::function<bool(Vec2)> takesPress_;
  bool uiPress_ = false;  // the press in progress is the UI's
  std::vector<PointerEvent> incoming_;
  // The state after everything added so far.
  Vec2 latestPosition_{};
  bool latestHeld_ = false;
  std::vector<PointerEvent> events_;  // in time order
  std::vector<PointerState> after_;   // play's state after each event
  PointerState before_;               // and before the first one kept
  double resumesAfter_ = 0;
};

}  // namespace hh
