// A grip climb played the one way every copy of it is played (a ghost, a watched link, a best
// checked under new physics): the play scene in a sandbox world of its own, at the climb's level
// and screen, in frames of 1/60 s from the scene's start, each handed the touches timed within
// it. Its time is the step of its winning release on its own level clock. A climb of a wall
// none of the levels is (the day's) is played on that wall's template, given.
#pragma once

#include <memory>
#include <optional>

#include "app/climb_link.h"
#include "engine/core/world.h"
#include "engine/runtime/replay.h"

namespace hh {
class Template;
}

namespace handhold {

class ClimbRecorder;
class GameController1;

class ClimbRun {
 public:
  static constexpr float kFrameSeconds = 1.0f / 60;
  // A run whose touches have ended and that has neither won nor fallen stops this much later.
  static constexpr double kTailSeconds = 2.0;

  explicit ClimbRun(const Climb& climb, std::shared_ptr<const hh::Template> wall = nullptr);
  ~ClimbRun();
  ClimbRun(const ClimbRun&) = delete;
  ClimbRun& operator=(const ClimbRun&) = delete;

  void frame();
  // Frames until its level clock has taken this many steps, on past a clear or a fall (a
  // ghost plays out its end) until its touches are long over.
  void stepTo(long steps);
  long steps() const;
  std::optional<long> clearSteps() const;
  bool fallen() const;
  // Won, fallen, or its touches long over.
  bool over() const;
  // Its touches ended kTailSeconds ago.
  bool pastTail() const;
  hh::World& world() { return *world_; }
  const GameController1* game() const { return game_; }

  // Plays the climb to its end: the steps of its clear, or nothing when it does not clear.
  static std::optional<long> clearTime(const Climb& climb,
                                       std::shared_ptr<const hh::Template> wall = nullptr);

 private:
  std::unique_ptr<hh::World> world_;
  hh::ReplayPlayer player_;
  double touchesEnd_ = 0;
  GameController1* game_ = nullptr;
  ClimbRecorder* clock_ = nullptr;
};

}  // namespace handhold
