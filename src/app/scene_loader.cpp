#include "app/scene_loader.h"

#include <cstdio>

#include "engine/assets/loader.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "fade/fade.h"
#include "store/data_serializer.h"

namespace handhold {

// A damaged key file must not stop the game on every launch: it reads as absent, and the
// next write of the key replaces it.
int SceneLoader::readLevelKey(const char* key) {
  try {
    return DataSerializer::GetData<int32_t>(key, 1);
  } catch (const std::exception& e) {
    hh::log::error(std::string("cannot read \"") + key + "\", using 1: " + e.what());
    return 1;
  }
}

// A failed write is logged and the win goes on; the store has already logged the file.
void SceneLoader::writeLevelKey(const char* key, int value) {
  try {
    DataSerializer::SetData(key, int32_t{value}, true);
  } catch (const std::exception& e) {
    hh::log::error(std::string("cannot store \"") + key + "\": " + e.what());
  }
}

void SceneLoader::progressLevel() {
  writeLevelKey(DataKey::CurrentLevel, readLevelKey(DataKey::CurrentLevel) + 1);
  int next = readLevelKey(DataKey::PlayLevel) + 2;
  writeLevelKey(DataKey::PlayLevel, next > maxLevel ? 2 : next);
}

void SceneLoader::loadNext() { Fade::LoadScene(hh::World::current().scenes().activeIndex()); }

std::string SceneLoader::levelResourcePath(int level) {
  // Zero-padded to three digits after the sign, as "-005" for -5.
  char buf[32];
  long long magnitude = level < 0 ? -static_cast<long long>(level) : level;
  std::snprintf(buf, sizeof buf, "LevelData/Lv%s%03lld", level < 0 ? "-" : "", magnitude);
  return buf;
}

int SceneLoader::playLevel() { return readLevelKey(DataKey::PlayLevel); }

std::shared_ptr<const hh::Template> SceneLoader::getLevelResData() {
  return hh::assets::loadTemplate(levelResourcePath(playLevel()));
}

}  // namespace handhold
