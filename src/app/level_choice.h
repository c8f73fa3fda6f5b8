// The title's progress and level choice: a line with how many levels are cleared and the best
// jump, a "Levels" button, and its panel of "Level 1" … "Level 5", each marked cleared, next or
// locked; a cleared one, level 1 and the one Climb plays next play when tapped, another is
// refused.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/star_row.h"
#include "engine/core/object.h"

namespace hh {
class Text;
class World;
}  // namespace hh

namespace handhold {

class LevelChoice : public hh::Component {
 public:
  float buttonY = -300;  // the Levels button's anchored y on its canvas, canvas units

  void onCreate() override;

  void open();
  void close();
  bool isOpen() const;
  // Plays the level when it may be chosen; false when refused.
  bool choose(int level);
  // Whether a level may be chosen: level 1, a cleared one, and `next`, the one Climb plays next.
  static bool canChoose(int32_t clearedBits, int level, int next);

  // The title's line: "2 of 5 levels cleared".
  static std::string progressText(int cleared);
  // A cleared level's best time ("12.34 s") and its stars, or "cleared" and none when it
  // keeps no best.
  struct ClearedState {
    std::string text;
    int stars = 0;
  };
  static ClearedState clearedState(hh::World& world, int level);
  // The switch under the levels: the ghost of each level's best shows while it is on.
  static std::string ghostsText(bool on);
  // "Best jump: 12.5 m", or nothing before the first jump.
  static std::string bestText(float metres);

  // The grip mode's scene: the mode table registers it under this name.
  static constexpr const char* kPlayScene = "GripPlay";

 private:
  void refresh();

  hh::SceneObject* panel_ = nullptr;
  hh::Text* progress_ = nullptr;
  hh::Text* best_ = nullptr;
  hh::Text* ghosts_ = nullptr;
  struct LevelButton {
    hh::SceneObject* object;
    hh::Text* status;
    StarRow stars;
  };
  std::vector<LevelButton> levels_;
};

}  // namespace handhold
