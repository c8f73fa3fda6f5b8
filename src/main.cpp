#include <string>

#include "app/app_initializer.h"
#include "app/title_menu.h"
#include "engine/runtime/runtime.h"
#include "game_registry.h"

int main(int argc, char** argv) {
  hh::GameSetup setup;
  setup.buildList = handhold::buildList();
  setup.registerComponents = handhold::registerGameComponents;
  setup.startupHook = [](hh::World&) { handhold::AppInitializer::Initialize(); };
  setup.onBack = [](hh::World&) { return handhold::TitleMenu::handleBack(); };
  setup.options = handhold::modeOptions();
  return hh::runGame(argc, argv, setup);
}
