#include "app/scene_loader.h"

#include <charconv>
#include <cstdio>
#include <stdexcept>

#include "app/sandbox.h"
#include "app/save_notice.h"
#include "engine/assets/loader.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "fade/fade.h"
#include "store/data_serializer.h"

namespace handhold {

namespace {

std::string levelRange() {
  return "a level from " + std::to_string(SceneLoader::defaultLevel) + " to " +
         std::to_string(SceneLoader::maxLevel);
}

// The counter wraps past the largest int32 as the original's unchecked addition does, and
// that wrapped value is what gets stored.
int32_t wrappingIncrement(int32_t v) {
  return static_cast<int32_t>(static_cast<uint32_t>(v) + 1u);
}

}  // namespace

// A damaged key file must not stop the game on every launch: it reads as absent, and the
// next write of the key replaces it. A file the file system will not read may still hold
// the player's progress, so it is not replaced.
std::optional<int32_t> SceneLoader::readLevelKey(const char* key) {
  try {
    return DataSerializer::GetData<int32_t>(key, defaultLevel);
  } catch (const FileSystemError& e) {
    hh::log::error(std::string("cannot read \"") + key + "\", leaving it as it is: " + e.what());
    return std::nullopt;
  } catch (const std::exception& e) {
    hh::log::error(std::string("cannot read \"") + key + "\", using " +
                   std::to_string(defaultLevel) + ": " + e.what());
    return defaultLevel;
  }
}

// One flipped bit can turn a stored level into a number no template has.
int32_t SceneLoader::levelTemplateNumber(int32_t stored) {
  if (stored >= defaultLevel && stored <= maxLevel) return stored;
  hh::log::error(std::string("stored \"") + DataKey::PlayLevel + "\" " + std::to_string(stored) +
                 " is not " + levelRange() + ", using " + std::to_string(defaultLevel));
  return defaultLevel;
}

// Each counter moves on from what is stored when it is written, not from what this run read
// when it began: a win stored meanwhile by another game on the same folder still counts.
void SceneLoader::progressLevel(hh::World& world) {
  if (Sandbox::of(world)) return;
  updateLevelKey(world, DataKey::CurrentLevel,
                 [](int32_t current) { return wrappingIncrement(current); });
  updateLevelKey(world, DataKey::PlayLevel, [](int32_t play) {
    const int32_t next = levelTemplateNumber(play) + 2;
    return next > maxLevel ? 2 : next;
  });
}

// A damaged or absent key moves on from the default level.
void SceneLoader::updateLevelKey(hh::World& world, const char* key, int32_t (*next)(int32_t)) {
  try {
    DataSerializer::UpdateData(key, [&](const Value& stored) {
      return Value(next(stored.is<int32_t>() ? stored.as<int32_t>() : defaultLevel));
    });
  } catch (const std::exception& e) {
    SaveNotice::saveFailed(world, key, e);
  }
}

void SceneLoader::loadNext(hh::World& world) {
  Fade::LoadScene(world, world.scenes().activeIndex());
}

std::string SceneLoader::levelResourcePath(int level) {
  // Zero-padded to three digits after the sign, as "-005" for -5.
  char buf[32];
  long long magnitude = level < 0 ? -static_cast<long long>(level) : level;
  std::snprintf(buf, sizeof buf, "LevelData/Lv%s%03lld", level < 0 ? "-" : "", magnitude);
  return buf;
}

int SceneLoader::playLevel() {
  return levelTemplateNumber(readLevelKey(DataKey::PlayLevel).value_or(defaultLevel));
}

std::optional<int32_t> SceneLoader::storedLevelKey(const char* key) {
  try {
    const Value stored = DataSerializer::StoredData(key);
    return stored.isNone() ? defaultLevel : stored.as<int32_t>();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::shared_ptr<const hh::Template> SceneLoader::getLevelResData() {
  return hh::assets::loadTemplate(levelResourcePath(playLevel()));
}

SceneLoader::LevelCopy SceneLoader::instantiatePlayLevel(hh::World& world) {
  // The key is read once: a damaged one is logged once, and the name matches the copy.
  const Sandbox* sandbox = Sandbox::of(world);
  const std::string name = levelResourcePath(sandbox ? sandbox->level : playLevel());
  std::shared_ptr<const hh::Template> tmpl = hh::assets::loadTemplate(name);
  if (!tmpl) return {};
  return {&hh::assets::instantiate(world, *tmpl), name};
}

hh::GameSetup::Option SceneLoader::levelOption() {
  // A store that cannot keep the level still plays it: the value stays in the store's cache
  // for this run.
  auto store = [](hh::World& world, const std::string& value) {
    int level = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), level);
    if (ec != std::errc() || end != value.data() + value.size() || level < defaultLevel ||
        level > maxLevel)
      throw std::invalid_argument("expects " + levelRange() + ", got '" + value + "'");
    try {
      DataSerializer::SetData(DataKey::PlayLevel, int32_t{level}, true);
    } catch (const StoreError& e) {
      SaveNotice::saveFailed(world, DataKey::PlayLevel, e);
    }
  };
  return {"--level", "N",
          "store the level to play (" + std::to_string(defaultLevel) + " to " +
              std::to_string(maxLevel) + ") before the game starts",
          store};
}

}  // namespace handhold
