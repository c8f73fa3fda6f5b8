// Marks a hold the climber's hands can catch; only the hit object's own marker counts.
#pragma once

#include "engine/core/object.h"

namespace handhold {

class Rock : public hh::Component {};

}  // namespace handhold
