/*
 * Keeps one stored bool and lets no standard exception out: a failed read counts as on, and a
 * failed write is passed to SaveNotice with the world to show it in.
 */
#include "app/ghost_setting.h"

#include <string>

#include "app/save_notice.h"
#include "engine/platform/log.h"
#include "store/data_serializer.h"

namespace handhold {

bool GhostSetting::isOn() {
  try {
    return DataSerializer::GetData<bool>(DataKey, true);
  } catch (const std::exception& e) {
    hh::log::error(std::string("cannot read \"") + DataKey + "\", ghosts stay on: " + e.what());
    return true;
  }
}

void GhostSetting::setOn(hh::World& world, bool on) {
  try {
    DataSerializer::SetData(DataKey, on, true);
  } catch (const std::exception& e) {
    SaveNotice::saveFailed(world, DataKey, e);
  }
}

}  // namespace handhold
