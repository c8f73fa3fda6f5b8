/*
 * Repaints the listed holds from the grips' present joints and the dragged limb, keeping no memory
 * between calls, so a hold that has been let go loses its held look at the next call.
 */
#include "grip_play/hold_look.h"

#include "engine/core/world.h"
#include "grip_play/grip.h"

namespace handhold {

namespace {

bool looksHeld(const Block& b, const std::vector<Grip*>& grips, const Grip* dragged) {
  // Tested before the joints, since a hold merely within the dragged limb's reach has none.
  if (dragged && dragged->block.get() == &b) return true;
  for (const Grip* g : grips)
    if (g->joint && g->joint->connectedBody() == b.rb.get()) return true;
  return false;
}

}  // namespace

void collectHolds(hh::World& world, std::vector<Block*>& holds) {
  holds.clear();
  for (Block* b : world.componentsOf<Block>())
    if (b->isActiveAndEnabled()) holds.push_back(b);
}

void showHeldHolds(const std::vector<Block*>& holds, const std::vector<Grip*>& grips,
                   const Grip* dragged) {
  for (Block* b : holds) b->changeMaterial(looksHeld(*b, grips, dragged));
}

}  // namespace handhold
