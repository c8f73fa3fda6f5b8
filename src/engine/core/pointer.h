// The one pointer: the mouse on desktop, the first active touch on a phone, a replay or a test.
//
// Input arrives as an ordered list of events (down, move, up, cancel), each with its position
// and its time within the frame. Each physics step sees the events up to its own time, so a
// press carries its own position and a quick swipe over one long frame is not squeezed into
// one point; code outside a step sees the whole frame's events. Nothing downstream keeps a
// latch: "went down", "held" and "went up" are read from the events the caller's phase sees.
//
// One press path: as a press arrives the UI says whether it takes it (Dear ImGui's
// WantCaptureMouse); a press it took, and the release ending it, are the UI's, and play reads
// neither as its own, so no mode hit-tests buttons.
#pragma once

#include <deque>
#include <functional>
#include <vector>

#include "engine/core/math.h"
#include "engine/routine/clock.h"

namespace hh {

struct PointerEvent {
  enum class Kind { Down, Move, Up, Cancel };
  Kind kind = Kind::Move;
  Vec2 position{};  // screen pixels, origin bottom-left
  float time = 0;   // seconds since the frame it came in began (0 to that frame's unscaled delta)
  bool takenByUi = false;  // a press the UI took, or a move or release of one
};

class Pointer {
 public:
  explicit Pointer(const Time& clock) : clock_(clock) {}

  // ---- Fed by the platform, a replay or a test, in order, before or in the frame's input phase.
  void add(PointerEvent e);
  // A sample of the finger (a replay's, a test's): at `at`, down or not, at `time` within the
  // frame. Adds the event it makes against the state so far; none when nothing changed.
  void addSample(Vec2 at, bool down, float time = 0);

  // The UI's answer to a press at a point: whether it takes it. Asked once per press, as the
  // frame's input arrives; none set, play has every press.
  void setPressCapture(std::function<bool(Vec2)> takesPress) {
    takesPress_ = std::move(takesPress);
  }

  // ---- Read by the game. In a physics step: the events that step took. Elsewhere: the frame's.
  // held, wentDown, downPosition and wentUp are play's: a press the UI took counts in none.
  Vec2 position() const { return view().position; }
  bool held() const { return view().held; }
  bool wentDown() const { return view().wentDown; }
  // Where the first press seen went down; position() when there was none.
  Vec2 downPosition() const { return view().wentDown ? view().downAt : view().position; }
  // Went up or was cancelled.
  bool wentUp() const { return view().wentUp; }
  const std::vector<PointerEvent>& events() const { return view().events; }

  // Lets go of the events no physics step has taken, keeping the state they leave: what the
  // finger did while play stood still (a pause) must not reach play when it runs again.
  void dropPending();

  bool multiTouchEnabled = true;

 private:
  friend class World;
  // A history of events past no physics step could take: a stalled clock must not grow it.
  static constexpr size_t kMaxPending = 1024;

  struct View {
    Vec2 position{};
    bool held = false;
    bool wentDown = false, wentUp = false;
    Vec2 downAt{};
    std::vector<PointerEvent> events;
    void clearEdges();
    void apply(const PointerEvent& e, bool keepEvent = true);
  };
  struct Pending {
    PointerEvent event;
    double at;  // unscaled seconds since the world began
  };

  // The frame's input phase is over: what was added becomes the frame's events.
  void beginFrame();
  // A physics step ending at `at` (unscaled seconds since the world began) takes the events up
  // to its time, but at most one press: a second waits for the next step.
  void takeForStep(double at);
  const View& view() const { return clock_.inPhysicsStep ? step_ : frame_; }

  const Time& clock_;
  std::function<bool(Vec2)> takesPress_;
  bool uiPress_ = false;  // the press in progress is the UI's
  std::vector<PointerEvent> incoming_;
  // The state after everything added so far.
  Vec2 latestPosition_{};
  bool latestHeld_ = false;
  View frame_, step_;
  std::deque<Pending> pending_;  // the frame's and earlier frames' events no step has taken
};

}  // namespace hh
