// The ghost of a climb: a climber playing it in a world of its own, kept one step of its
// level clock per step of the player's, and drawn see-through in the player's camera passes
// (GuestClimber). It shares nothing with the player's world: no body, hold, contact, sound or
// save.
#pragma once

#include <memory>

#include "app/climb_link.h"
#include "app/guest_climber.h"
#include "grip_play/climb_run.h"

namespace handhold {

class Ghost {
 public:
  static constexpr hh::Color kLook = GuestClimber::kLook;

  // Starts drawing in `host` at once, in kLook unless another colour is given.
  // `wall`: the template of a wall none of the levels is (ClimbRun).
  Ghost(hh::World& host, const Climb& climb, std::shared_ptr<const hh::Template> wall,
        hh::Color look = kLook)
      : run_(climb, std::move(wall)), drawn_(host, run_.world(), look) {}

  // Plays on until its level clock has taken as many steps as the player's.
  void keepStepWith(long steps) { run_.stepTo(steps); }
  ClimbRun& run() { return run_; }

 private:
  ClimbRun run_;
  GuestClimber drawn_;
};

}  // namespace handhold
