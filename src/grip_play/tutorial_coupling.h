// How the level's play drives its tutorial: only the step's limb may be picked, a pick hides the
// step and moves the tutorial on, a limb let go on bare wall has its step shown again, and the
// next step shows once the camera rests after the release.
#pragma once

#include <vector>

#include "engine/core/ref.h"

namespace hh {
class World;
}

namespace handhold {

class Grip;
class Tutorial;

class TutorialCoupling {
 public:
  // Whether the tutorial, if any, lets this limb be picked now.
  static bool allows(const Tutorial* tutorial, const Grip& candidate);
  // The limb it allowed was picked.
  static void picked(Tutorial* tutorial);
  // The picked limb was let go: on a new hold the tutorial moves on (an ended one goes); on bare
  // wall or back on the hold it left, its step shows again once the camera rests.
  void letGo(hh::World& world, hh::Ref<Tutorial>& tutorial, bool onANewHold);
  // Once a step: `resting`, whether the camera's glide is over by this step.
  void step(Tutorial* tutorial, bool resting, const std::vector<Grip*>& grips);

 private:
  bool awaitingRest_ = false;
};

}  // namespace handhold
