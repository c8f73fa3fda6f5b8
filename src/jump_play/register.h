#pragma once

namespace handhold {

// The jump mode's scene components: GameController, PlayerController, CollisionReceiver, Rock,
// RandomWall and WallBuilder (and the physics components its scene uses).
void registerJumpPlayComponents();

}  // namespace handhold
