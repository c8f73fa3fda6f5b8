// Whether a level shows the ghost of the player's best: the stored "GhostsOn", a bool, on when
// absent. A key that cannot be read is logged and counts as on.
#pragma once

namespace hh {
class World;
}

namespace handhold {

class GhostSetting {
 public:
  static constexpr const char* DataKey = "GhostsOn";
  static bool isOn();
  // Stores it at once; a failed write is logged and shown (SaveNotice).
  static void setOn(hh::World& world, bool on);
};

}  // namespace handhold
