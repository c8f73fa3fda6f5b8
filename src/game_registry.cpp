#include "game_registry.h"

namespace handhold {

void registerGameComponents() {}

const std::vector<std::string>& buildList() {
  static const std::vector<std::string> scenes{"Title", "GripPlay", "JumpPlay"};
  return scenes;
}

}  // namespace handhold
