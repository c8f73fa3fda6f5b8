// The title screen: one button per play mode in the game's mode table, each opening its mode's
// scene behind a fade. Each button is a copy of one template, labelled and coloured from the table,
// stacked down the canvas from the first.
#pragma once

#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace hh {
class World;
}

namespace handhold {

// One button on the title: the scene it opens, its text and its colour.
struct TitleButton {
  std::string scene;
  std::string label;
  hh::Color color;
};

class TitleMenu : public hh::Component {
 public:
  static constexpr const char* sceneName = "Title";  // its scene, first in the build list
  std::string buttonTemplate = "ui/ModeButton";      // a resource path
  float firstButtonY = -60;                          // the first button's anchored y, canvas units
  float buttonSpacing = 240;                         // from one button's centre to the next one's

  void onCreate() override;

  // The world's buttons, top first; the game sets them from its mode table before any scene
  // loads, so the app needs nothing from the modes above it.
  static void setButtons(hh::World& world, std::vector<TitleButton> buttons);

  // Back during play opens the pause panel, and from there goes to the title; on the title it
  // closes the level choice, else it is not handled (the game quits). During a fade it goes
  // to the title once the screen is covered.
  static bool handleBack(hh::World& world);
};

}  // namespace handhold
