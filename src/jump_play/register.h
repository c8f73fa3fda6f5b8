#pragma once

namespace handhold {

// Layers of the jump mode's scene.
constexpr int kBodyLayer = 12;
constexpr int kHandLayer = 13;
constexpr int kRockLayer = 14;

// The jump mode's scene components: GameController, PlayerController, CollisionReceiver, Rock,
// RandomWall and WallBuilder (and the physics components its scene uses). The mode table names
// its layers.
void registerJumpPlayComponents();

}  // namespace handhold
