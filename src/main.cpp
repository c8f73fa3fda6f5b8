#include <charconv>
#include <stdexcept>
#include <string>

#include "app/app_initializer.h"
#include "app/scene_loader.h"
#include "app/title_menu.h"
#include "engine/runtime/runtime.h"
#include "game_registry.h"
#include "store/data_serializer.h"

namespace {

// --level N: the level template to play, stored before the first scene starts.
void storePlayLevel(const std::string& value) {
  int level = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), level);
  if (ec != std::errc() || end != value.data() + value.size() || level < 1 ||
      level > handhold::SceneLoader::maxLevel)
    throw std::invalid_argument("expects a level from 1 to " +
                                std::to_string(handhold::SceneLoader::maxLevel) + ", got '" + value + "'");
  handhold::DataSerializer::SetData(handhold::SceneLoader::DataKey::PlayLevel, int32_t{level}, true);
}

}  // namespace

int main(int argc, char** argv) {
  hh::GameSetup setup;
  setup.buildList = handhold::buildList();
  setup.registerComponents = handhold::registerGameComponents;
  setup.startupHook = [](hh::World&) { handhold::AppInitializer::Initialize(); };
  setup.onBack = [](hh::World&) { return handhold::TitleMenu::handleBack(); };
  setup.options.push_back({"--level", "N", "store the level to play (1 to 5) before the game starts",
                           storePlayLevel});
  return hh::runGame(argc, argv, setup);
}
