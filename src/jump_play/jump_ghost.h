// The ghost of a jump run: its climber flinging in a world of its own, on the run's own wall,
// one step of its clock per step of the player's run, drawn see-through in the player's camera
// passes (GuestClimber). It shares nothing with the player's world: no body, rock, contact,
// sound or save.
#pragma once

#include "app/climb_link.h"
#include "app/guest_climber.h"
#include "jump_play/jump_run.h"

namespace handhold {

class JumpGhost {
 public:
  JumpGhost(hh::World& host, const Climb& climb, hh::Color look = GuestClimber::kLook)
      : run_(climb), drawn_(host, run_.world(), look) {}

  // Plays on until its clock has taken as many steps as the player's run.
  void keepStepWith(long steps) { run_.stepTo(steps); }
  JumpRun& run() { return run_; }

 private:
  JumpRun run_;
  GuestClimber drawn_;
};

}  // namespace handhold
