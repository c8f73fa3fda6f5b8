// The title's progress and level choice: a line with how many levels are cleared and the best
// jump, a "Levels" button, and its panel of "Level 1" … "Level 5", each marked cleared or not;
// a cleared one (and level 1 always) plays when tapped, another is refused.
#pragma once

#include <vector>

#include "engine/core/object.h"

namespace hh {
class Text;
}

namespace handhold {

class LevelChoice : public hh::Component {
 public:
  float buttonY = -540;  // the Levels button's anchored y on its canvas, canvas units

  void onCreate() override;

  void open();
  void close();
  bool isOpen() const;
  // Plays the level when it may be chosen; false when refused.
  bool choose(int level);

  // The title's line: "2 of 5 levels cleared".
  static std::string progressText(int cleared);
  // "Best jump: 12.5 m", or nothing before the first jump.
  static std::string bestText(float metres);

  // The grip mode's scene: the mode table registers it under this name.
  static constexpr const char* kPlayScene = "GripPlay";

 private:
  void refresh();

  hh::SceneObject* panel_ = nullptr;
  hh::Text* progress_ = nullptr;
  hh::Text* best_ = nullptr;
  struct LevelButton {
    hh::SceneObject* object;
    hh::Text* status;
  };
  std::vector<LevelButton> levels_;
};

}  // namespace handhold
