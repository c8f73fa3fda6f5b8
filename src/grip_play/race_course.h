// A wall the play scene races on that is none of the grip levels: another mode builds it into
// the scene (the day's climb) and says, through a component of this kind, where its climbs
// are made, how its bests are kept and what earns its stars. Without one the race is the
// grip level's: BestClimbs and StarTimes.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/best_climbs.h"
#include "app/climb_link.h"
#include "app/star_times.h"
#include "engine/core/object.h"

namespace hh {
class Template;
}

namespace handhold {

class RaceCourse : public hh::Component {
 public:
  // The mode and place of the climbs made here (their touches left empty).
  virtual Climb place() const = 0;
  // Whether a shared climb is of this wall.
  bool holds(const Climb& climb) const {
    const Climb p = place();
    return climb.mode == p.mode && climb.level == p.level && climb.seed == p.seed;
  }
  // The wall's template, for the worlds that play its climbs again (a ghost, a check).
  virtual std::shared_ptr<const hh::Template> wall() const = 0;
  virtual std::optional<BestClimbs::Best> readBest() = 0;
  // As BestClimbs::offer: keeps the clear when it beats the best; the best after it.
  virtual std::optional<BestClimbs::Best> offerBest(long steps, const std::string& code) = 0;
  virtual std::optional<StarTimes::Lines> starLines() const = 0;
  // The watched panel's subtitle: "A shared climb of 5 Jan".
  virtual std::string watchedLine() const = 0;
};

}  // namespace handhold
