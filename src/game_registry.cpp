#include "game_registry.h"

#include <stdexcept>
#include <utility>
#include <vector>

#include "app/climb_share.h"
#include "app/level_choice.h"
#include "app/register.h"
#include "app/scene_loader.h"
#include "app/title_menu.h"
#include "daily/daily_climb.h"
#include "engine/core/layers.h"
#include "grip_play/grip_physics.h"
#include "grip_play/register.h"
#include "jump_play/register.h"

namespace handhold {

const std::vector<Mode>& modes() {
  static const std::vector<Mode> table{
      {LevelChoice::kPlayScene,
       "Climb",
       {0.2f, 0.62f, 0.4f, 1},
       registerGripPlayComponents,
       {{GripPhysics::kPickLayer, "Player"},
        {GripPhysics::kWallLayer, "Touch"},
        {GripPhysics::kHoldLayer, "Hold"},
        {GripPhysics::kClimberLayer, "Climber"}},
       {SceneLoader::levelOption(), ClimbShare::shareOption(), ClimbShare::watchOption(),
        ClimbShare::ghostOption()}},
      // The climber's limbs pass in front of the holds; only its hands touch them.
      {"JumpPlay",
       "Jump",
       {0.85f, 0.42f, 0.18f, 1},
       registerJumpPlayComponents,
       {{kBodyLayer, "JumpBody"}, {kHandLayer, "JumpHand"}, {kRockLayer, "JumpRock"}},
       {}},
      // A grip wall of the day's own, on the grip mode's layers.
      {daily::DailyClimb::sceneName,
       "Today's climb",
       {0.5f, 0.33f, 0.78f, 1},
       daily::registerDailyComponents,
       {},
       {daily::DailyClimb::todayOption()}},
  };
  return table;
}

void nameModeLayers(const std::vector<Mode>& table) {
  for (const Mode& mode : table)
    for (const ModeLayer& layer : mode.layers) {
      std::string what =
          mode.scene + " names layer " + std::to_string(layer.number) + " '" + layer.name + "'";
      if (layer.number < 0 || layer.number >= hh::layers::kCount || layer.name.empty())
        throw std::logic_error(what + ": no such layer");
      const std::string& now = hh::layers::layerToName(layer.number);
      if (!now.empty() && now != layer.name)
        throw std::logic_error(what + ", but it is '" + now + "'");
      int named = hh::layers::nameToLayer(layer.name);
      if (named >= 0 && named != layer.number)
        throw std::logic_error(what + ", but layer " + std::to_string(named) + " has that name");
      hh::layers::setLayerName(layer.number, layer.name);
    }
}

void registerGameComponents() {
  // Called once per process.
  static bool done = false;
  if (done) return;
  done = true;
  nameModeLayers(modes());
  registerAppComponents();
  std::vector<TitleButton> buttons;
  for (const Mode& mode : modes()) {
    mode.registerComponents();
    buttons.push_back({mode.scene, mode.titleLabel, mode.buttonColor});
  }
  TitleMenu::setButtons(std::move(buttons));
}

const std::vector<std::string>& buildList() {
  static const std::vector<std::string> scenes = [] {
    std::vector<std::string> s{TitleMenu::sceneName};
    for (const Mode& mode : modes()) s.push_back(mode.scene);
    return s;
  }();
  return scenes;
}

std::vector<hh::GameSetup::Option> modeOptions() {
  std::vector<hh::GameSetup::Option> all;
  for (const Mode& mode : modes()) all.insert(all.end(), mode.options.begin(), mode.options.end());
  return all;
}

}  // namespace handhold
