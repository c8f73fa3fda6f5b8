// Which holds look held: exactly those a limb is fixed to and the one the dragged limb would
// catch. The hold rules' own bookkeeping leaves a hold a limb has left looking held.
#pragma once

#include <vector>

namespace hh {
class World;
}

namespace handhold {

class Block;
class Grip;

void showHeldHolds(const std::vector<Block*>& holds, const std::vector<Grip*>& grips,
                   const Grip* dragged);
// The world's live holds, into `holds` (which keeps its room).
void collectHolds(hh::World& world, std::vector<Block*>& holds);

}  // namespace handhold
