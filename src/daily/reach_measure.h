// Measures the climber's reach on the real physics (the figures in daily/reach.h).
#pragma once

#include "daily/reach.h"

namespace handhold::daily {

// Each limb dragged slowly from its start, with the other three held, until the heart first
// shows red: how far it got in each direction. Needs the game's components registered.
struct MeasuredReach {
  LimbReach limbs[4];
};
MeasuredReach measureReach();

}  // namespace handhold::daily
