// The grip-climbing mode's levels, all in one place: the --level option, the two persisted
// counters and their progression, the level template they choose and its live copy, and the
// reload of the play scene behind a fade.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/runtime/runtime.h"

namespace hh {
class SceneObject;
class Template;
class World;
}  // namespace hh

namespace handhold {

class SceneLoader {
 public:
  class DataKey {
   public:
    static constexpr const char* CurrentLevel = "CurrentLevel";
    static constexpr const char* PlayLevel = "PlayLevel";
  };

  // After a win: "CurrentLevel" + 1, "PlayLevel" + 2 (wrapping to 2 past the last template),
  // each from the value stored when it is written. A write that fails is logged and shown to
  // the player (SaveNotice); the win goes on.
  static void progressLevel(hh::World& world);
  // Reloads the active scene through the fade; the new scene reads the stored "PlayLevel".
  static void loadNext(hh::World& world);
  // The template of the stored "PlayLevel", or nullptr when there is none.
  static std::shared_ptr<const hh::Template> getLevelResData();
  // A live copy of the stored "PlayLevel"'s template in the world, and its resource path; no
  // root when there is no template.
  struct LevelCopy {
    hh::SceneObject* root = nullptr;
    std::string templateName;  // "LevelData/Lv003"
  };
  static LevelCopy instantiatePlayLevel(hh::World& world);
  // --level N: stores N as "PlayLevel" before the first scene starts.
  static hh::GameSetup::Option levelOption();
  // "LevelData/Lv003" for 3.
  static std::string levelResourcePath(int level);
  // The stored "PlayLevel"; a key file that cannot be read, or a number that names no level
  // template, counts as absent (logged).
  static int playLevel();
  // What the key's file holds now (the store's word after its own write, else a fresh read);
  // nothing when it cannot be read. For reports after a write that may have failed.
  static std::optional<int32_t> storedLevelKey(const char* key);
  // The first level, and what an absent or unreadable key counts as; the last level template.
  static constexpr int defaultLevel = 1;
  static constexpr int maxLevel = 5;

 private:
  // The key's value, its default for a damaged file; nothing when the file system refused
  // the read, so the caller leaves the key as it is.
  static std::optional<int32_t> readLevelKey(const char* key);
  static int32_t levelTemplateNumber(int32_t stored);
  static void updateLevelKey(hh::World& world, const char* key, int32_t (*next)(int32_t));
};

}  // namespace handhold
