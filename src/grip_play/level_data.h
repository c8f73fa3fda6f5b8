// Marks the root object of a level template, so the controller can tell whether a level is
// already in the scene.
#pragma once

#include "engine/core/object.h"

namespace handhold {

class LevelData : public hh::Component {
 public:
  // A clear moves the level keys on; a level from outside the order (the day's climb) does not.
  bool advancesLevels = true;
};

}  // namespace handhold
