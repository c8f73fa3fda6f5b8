// A ghost's climber drawn in the player's world: while one lives, the "Climber" of a world of
// its own goes through the host's camera passes in one see-through look (render::GuestBodies),
// sharing no body, contact, sound or save with the host.
#pragma once

#include <memory>

#include "engine/core/math.h"

namespace hh {
class Material;
class World;
}  // namespace hh

namespace handhold {

class GuestClimber {
 public:
  // A ghost's see-through look.
  static constexpr hh::Color kLook{0.55f, 0.8f, 1.0f, 0.38f};

  GuestClimber(hh::World& host, const hh::World& guest, hh::Color look);
  ~GuestClimber();
  GuestClimber(const GuestClimber&) = delete;
  GuestClimber& operator=(const GuestClimber&) = delete;

 private:
  hh::World& host_;
  const hh::World& guest_;
  std::shared_ptr<hh::Material> look_;
};

}  // namespace handhold
