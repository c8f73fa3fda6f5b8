/*
 * Limits picks to the tutorial's current limb and turns a release into one delayed step start,
 * pending in awaitingRest_ until the camera rests.
 */
#include "grip_play/tutorial_coupling.h"

#include "engine/core/world.h"
#include "grip_play/grip.h"
#include "grip_play/tutorial.h"

namespace handhold {

bool TutorialCoupling::allows(const Tutorial* tutorial, const Grip& candidate) {
  // showTutorial sets grip and a pick does not clear it, so the previous step's limb still decides
  // until the next step shows.
  return !tutorial || !tutorial->grip || tutorial->grip->position == candidate.position;
}

void TutorialCoupling::picked(Tutorial* tutorial) {
  if (tutorial) tutorial->stopTutorial();
}

void TutorialCoupling::letGo(hh::World& world, hh::Ref<Tutorial>& tutorial, bool onANewHold) {
  if (!tutorial) return;
  if (!onANewHold) {
    tutorial->repeatStep();  // shown again once the camera rests, its limb free to pick
  } else if (tutorial->isEnd) {
    world.destroy(*tutorial);
    tutorial.reset();
    return;
  }
  awaitingRest_ = true;
}

void TutorialCoupling::step(Tutorial* tutorial, bool resting, const std::vector<Grip*>& grips) {
  if (!awaitingRest_ || !resting) return;
  // Cleared first, so one release starts one showTutorial routine, not another on every resting
  // step.
  awaitingRest_ = false;
  if (tutorial) tutorial->startTutorial(grips);
}

}  // namespace handhold
