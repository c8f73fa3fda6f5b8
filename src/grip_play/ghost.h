// The ghost of a climb: a climber playing it in a world of its own, kept one step of its
// level clock per step of the player's, and drawn see-through in the player's camera passes
// (render::GuestBodies). It shares nothing with the player's world: no body, hold, contact,
// sound or save.
#pragma once

#include <memory>

#include "app/climb_link.h"
#include "grip_play/climb_run.h"

namespace hh {
class Material;
}

namespace handhold {

class Ghost {
 public:
  static constexpr hh::Color kLook{0.55f, 0.8f, 1.0f, 0.38f};

  // Starts drawing in `host` at once, in kLook unless another colour is given.
  // `wall`: the template of a wall none of the levels is (ClimbRun).
  Ghost(hh::World& host, const Climb& climb, std::shared_ptr<const hh::Template> wall,
        hh::Color look = kLook);
  ~Ghost();
  Ghost(const Ghost&) = delete;
  Ghost& operator=(const Ghost&) = delete;

  // Plays on until its level clock has taken as many steps as the player's.
  void keepStepWith(long steps) { run_.stepTo(steps); }
  ClimbRun& run() { return run_; }

 private:
  hh::World& host_;
  ClimbRun run_;
  std::shared_ptr<hh::Material> look_;
};

}  // namespace handhold
