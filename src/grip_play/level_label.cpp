/*
 * Fills the label once from the name of the level root, looking again on each update until one
 * exists.
 */
#include "grip_play/level_label.h"

#include <cctype>

#include "engine/core/world.h"
#include "grip_play/level_data.h"

namespace handhold {

std::string LevelLabel::textFor(const std::string& levelName, const std::string& prefix) {
  size_t end = levelName.size(), start = end;
  while (start > 0 && std::isdigit(static_cast<unsigned char>(levelName[start - 1]))) --start;
  if (start == end) return levelName;
  // Leading zeros go: in "Lv003" start is 2 and first is 4, which leaves "3", while "Lv000" finds
  // no other digit and shows "0".
  size_t first = levelName.find_first_not_of('0', start);
  return prefix +
         (first == std::string::npos || first >= end ? "0" : levelName.substr(first, end - first));
}

void LevelLabel::onUpdate() {
  if (filled_ || !label) return;
  if (LevelData* level = world().findFirst<LevelData>()) {
    label->setText(textFor(level->object().name(), prefix));
    filled_ = true;
  }
}

}  // namespace handhold
