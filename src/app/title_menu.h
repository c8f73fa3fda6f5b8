// The title screen: one button per play mode, each opening its scene behind a fade.
#pragma once

#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace hh {
class EventTrigger;
}

namespace handhold {

class TitleMenu : public hh::Component {
 public:
  hh::Ref<hh::EventTrigger> gripButton;
  hh::Ref<hh::EventTrigger> jumpButton;

  void onStart() override;

  // Back from a play scene returns to the title; on the title it is not handled (the game
  // quits). Presses during a fade are swallowed.
  static bool handleBack();
};

}  // namespace handhold
