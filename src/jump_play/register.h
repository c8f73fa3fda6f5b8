#pragma once

#include <vector>

#include "engine/core/layers.h"

namespace hh {
class World;
}

namespace handhold {

// Layers of the jump mode's scene.
constexpr int kBodyLayer = 12;
constexpr int kHandLayer = 13;
constexpr int kRockLayer = 14;

// The layers above by the names the scene file gives them, for the mode table.
const std::vector<hh::NamedLayer>& jumpLayers();
// Names them in a world of the jump mode's own (a ghost's, a run played again).
void nameJumpLayers(hh::World& world);

// The jump mode's scene components: GameController, PlayerController, CollisionReceiver, Rock,
// RandomWall and WallBuilder (and the physics components its scene uses), and where a shared
// jump climb plays. The mode table names its layers.
void registerJumpPlayComponents();

}  // namespace handhold
