#include "engine/runtime/runtime.h"
#include "game_registry.h"

int main(int argc, char** argv) {
  hh::GameSetup setup;
  setup.buildList = handhold::buildList();
  setup.registerComponents = handhold::registerGameComponents;
  return hh::runGame(argc, argv, setup);
}
