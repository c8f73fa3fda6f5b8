// Level progression of the grip-climbing mode: two persisted counters, the level template they
// choose, and the reload of the play scene behind a fade.
#pragma once

#include <memory>
#include <string>

namespace hh {
class Template;
}

namespace handhold {

class SceneLoader {
 public:
  class DataKey {
   public:
    static constexpr const char* CurrentLevel = "CurrentLevel";
    static constexpr const char* PlayLevel = "PlayLevel";
  };

  // After a win: "CurrentLevel" + 1, "PlayLevel" + 2 (wrapping to 2 past the last template).
  static void progressLevel();
  // Reloads the active scene through the fade; the new scene reads the stored "PlayLevel".
  static void loadNext();
  // The template of the stored "PlayLevel", or nullptr when there is none.
  static std::shared_ptr<const hh::Template> getLevelResData();
  // "LevelData/Lv003" for 3.
  static std::string levelResourcePath(int level);
  // The stored "PlayLevel"; a key file that cannot be read counts as absent (logged).
  static int playLevel();
  static constexpr int maxLevel = 5;

 private:
  static int readLevelKey(const char* key);
  static void writeLevelKey(const char* key, int value);
};

}  // namespace handhold
