// Shows the number of the level being played ("Level 3") in a text of the play scene's HUD.
#pragma once

#include <string>

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/ui/graphic.h"

namespace handhold {

class LevelLabel : public hh::Component {
 public:
  hh::Ref<hh::Text> label;
  std::string prefix = "Level ";

  // "Lv003" gives "Level 3"; a level root without a number shows its name.
  static std::string textFor(const std::string& levelName, const std::string& prefix);
  // The level is built by the controller's start, so the label fills itself on its first frame.
  void onUpdate() override;

 private:
  bool filled_ = false;
};

}  // namespace handhold
