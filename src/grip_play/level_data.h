// Marks the root object of a level template, so the controller can tell whether a level is
// already in the scene.
#pragma once

#include "engine/core/object.h"

namespace handhold {

class LevelData : public hh::Component {};

}  // namespace handhold
