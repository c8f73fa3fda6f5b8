// A grip climb played the one way every copy of it is played (a ghost, a watched link, a best
// checked under new physics): a SandboxRun of the play scene at the climb's level. Its time is
// the step of its winning release on its own level clock. A climb of a wall none of the levels
// is (the day's) is played on that wall's template, given.
#pragma once

#include <memory>
#include <optional>

#include "app/climb_link.h"
#include "app/sandbox_run.h"

namespace handhold {

class ClimbRecorder;
class GameController1;

class ClimbRun {
 public:
  explicit ClimbRun(const Climb& climb, std::shared_ptr<const hh::Template> wall = nullptr);

  void frame();
  // Frames until its level clock has taken this many steps, on past a clear or a fall (a
  // ghost plays out its end) until its touches are long over.
  void stepTo(long steps);
  long steps() const;
  std::optional<long> clearSteps() const;
  bool fallen() const;
  // Won, fallen, or its touches long over.
  bool over() const;
  bool pastTail() const { return run_.pastTail(); }
  hh::World& world() { return run_.world(); }
  const GameController1* game() const { return game_; }

  // Plays the climb to its end: the steps of its clear, or nothing when it does not clear.
  static std::optional<long> clearTime(const Climb& climb,
                                       std::shared_ptr<const hh::Template> wall = nullptr);

 private:
  SandboxRun run_;
  GameController1* game_ = nullptr;
  ClimbRecorder* clock_ = nullptr;
};

}  // namespace handhold
