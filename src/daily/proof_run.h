// One climb of a wall on the real physics, headless, in a world of its own: the game's play
// scene, the wall's template, the grip controller, and touches synthesized as a player's
// finger would make them (pressed on the limb where it shows, dragged to the hold, let go),
// recorded as a replay would hold them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "daily/wall.h"
#include "engine/core/math.h"
#include "engine/runtime/replay.h"

namespace hh {
class World;
}

namespace handhold {
class GameController1;
class Grip;
}  // namespace handhold

namespace handhold::daily {

// How a move is played, in 60 Hz frames.
struct MovePace {
  int dragFrames = 36;
  int holdFrames = 12;
  int restFrames = 50;  // the camera's glide and the climber settling
};

class ProofRun {
 public:
  // Frames of 1/60 s before the first press: the climber settles on its start.
  static constexpr int kSettleFrames = 50;

  // With warningsStop off, a move plays on through red and the cue (a player's hurried climb).
  ProofRun(const Wall& wall, std::shared_ptr<const std::string> templateText,
           bool warningsStop = true);
  ~ProofRun();
  ProofRun(const ProofRun&) = delete;
  ProofRun& operator=(const ProofRun&) = delete;

  enum class Result { Done, Breaking, Red, Fell, Missed, Cleared, OutOfWork };
  // Plays one move; stops at the first frame of the breaking cue or of the heart's red.
  // `frames` counts down the work left.
  Result play(const Move& move, long& frames, const MovePace& pace = {});
  // Lets the world run with the finger up.
  Result idle(int n, long& frames);
  bool cleared() const;
  // Frames played so far.
  long frames() const { return frame_; }
  // The scaled seconds since the start: the clear's time on the proof's touches.
  double seconds() const;
  const hh::Replay& replay() const { return replay_; }
  // A limb's centre, world units (measuring reach).
  hh::Vec3 limbAt(int limb) const;
  // Drags a limb toward a world point for `n` frames and keeps the finger down; the last
  // green-or-amber spot it reached before the heart showed red (or where it ended).
  hh::Vec3 reachToward(int limb, hh::Vec3 point, int n, long& frames);
  GameController1& controller() const;
  hh::World& world() const { return *world_; }
  // Frames so far with the heart red, and with the breaking cue; the cue's frames in a row
  // just before the fall (0 without one).
  int redFrames() const { return redFrames_; }
  int cueFrames() const { return cueFrames_; }
  int cueFramesBeforeFall() const { return cueBeforeFall_; }

 private:
  Result frame(hh::Vec2 at, bool down, long& frames);
  hh::Vec2 screenOf(hh::Vec3 p) const;
  Grip* grip(int limb) const;

  const Wall& wall_;
  bool warningsStop_;
  std::unique_ptr<hh::World> world_;
  hh::Replay replay_;
  bool held_ = false;
  hh::Vec2 last_{270, 100};
  long frame_ = 0;
  int redFrames_ = 0, cueFrames_ = 0, cueRun_ = 0, cueBeforeFall_ = 0;
};

}  // namespace handhold::daily
