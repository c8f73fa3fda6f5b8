// A jump climb played the one way every copy of it is played (a ghost, a watched link, the
// height a run keeps): a SandboxRun of the jump scene on the climb's own wall. Its height is the
// highest its climber hung, as the run's own badge shows it.
#pragma once

#include <optional>

#include "app/climb_link.h"
#include "app/sandbox_run.h"

namespace handhold {

class GameController;
class JumpRecorder;

class JumpRun {
 public:
  static constexpr const char* kScene = "JumpPlay";

  explicit JumpRun(const Climb& climb);

  void frame();
  // Frames until its clock has taken this many steps, on past its end (a ghost plays out its
  // fall) until its touches are long over.
  void stepTo(long steps);
  long steps() const;
  // Metres above the start.
  float height() const;
  // Its run ended (the top, a fall that offers "Try again"), or its touches are long over.
  bool over() const;
  hh::World& world() { return run_.world(); }
  const GameController* game() const { return game_; }

  // Plays the climb to its end: its height in whole millimetres; nothing for a grip climb.
  static std::optional<long> heightOf(const Climb& climb);

 private:
  SandboxRun run_;
  GameController* game_ = nullptr;
  JumpRecorder* clock_ = nullptr;
};

}  // namespace handhold
