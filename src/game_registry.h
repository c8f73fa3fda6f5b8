// Registers every game component type with the asset loader, and the game's scene list.
#pragma once

#include <string>
#include <vector>

namespace handhold {

void registerGameComponents();
const std::vector<std::string>& buildList();

}  // namespace handhold
