// The step-by-step overlay of a level that teaches the moves: a mask centred on the limb to
// move and a finger that glides from it to the hold where it should go.
#pragma once

#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/routine/routine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "grip_play/grip.h"

namespace hh {
class FieldReader;
}

namespace handhold {

class Tutorial : public hh::Component {
 public:
  struct TutorialData {
    Grip::Position position = Grip::Position::LeftHand;
    hh::Ref<Block> block;
  };

  static constexpr float glideSeconds = 1.5f;
  static constexpr float fadeSeconds = 0.3f;
  static constexpr float pauseSeconds = 0.2f;

  std::vector<TutorialData> positions;
  hh::Ref<hh::Image> maskImage;
  hh::Ref<hh::Image> finger;
  hh::Ref<hh::Canvas> tutorialCanvas;
  // Optional words for each step, shown in `hintText` while that step shows.
  hh::Ref<hh::Text> hintText;
  std::vector<std::string> hints;
  hh::Ref<Grip> grip;
  bool isEnd = false;
  int idx = 0;
  hh::RoutineHandle stepRoutine;

  void startTutorial(const std::vector<Grip*>& gripList);
  void stopTutorial();
  // The step last stopped is to be shown again (its limb landed on bare wall): back one.
  void repeatStep();
  hh::Routine showTutorial(int idx, std::vector<Grip*> gripList);
};

// A step record in a scene file: {"position": 0, "block": "<hold id>"}.
void readField(const hh::FieldReader& r, Tutorial::TutorialData& v);

}  // namespace handhold
