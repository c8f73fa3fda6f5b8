/*
 * Keeps one table of game modes and derives from it what differs by mode: component registration,
 * layer names, title buttons, the scene list and the options. A row added to the table reaches all
 * of these through the loops below. Components are registered once per process, while layers and
 * buttons are set on each world passed in.
 */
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
#include "engine/core/world.h"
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
       GripPhysics::layers(),
       {SceneLoader::levelOption(), ClimbShare::shareOption(), ClimbShare::watchOption(),
        ClimbShare::ghostOption()}},
      // The climber's limbs pass in front of the holds; only its hands touch them.
      {"JumpPlay", "Jump", {0.85f, 0.42f, 0.18f, 1}, registerJumpPlayComponents, jumpLayers(), {}},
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

void nameModeLayers(hh::World& world, const std::vector<Mode>& table) {
  for (const Mode& mode : table)
    for (const hh::NamedLayer& layer : mode.layers) {
      // The rethrown message starts with the mode's scene, so it tells which row failed. A row
      // with an empty layer list adds nothing here.
      try {
        world.layers().name(layer);
      } catch (const std::logic_error& e) {
        throw std::logic_error(mode.scene + " names " + e.what());
      }
    }
}

void registerGameComponents() {
  // Called once per process.
  static bool done = false;
  if (done) return;
  // Set before the work, so a nested call returns at once and a registration that throws is not
  // run again.
  done = true;
  registerAppComponents();
  for (const Mode& mode : modes()) mode.registerComponents();
}

void setUpWorld(hh::World& world) {
  nameModeLayers(world, modes());
  std::vector<TitleButton> buttons;
  for (const Mode& mode : modes())
    buttons.push_back({mode.scene, mode.titleLabel, mode.buttonColor});
  TitleMenu::setButtons(world, std::move(buttons));
}

const std::vector<std::string>& buildList() {
  static const std::vector<std::string> scenes = [] {
    // The title scene is at index 0 and the modes follow in table order, now 1 to 3; moving a row
    // shifts these positions.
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
