// Which grip levels the player has cleared, kept under "ClearedLevels" as an int whose bit
// n - 1 stands for level n, and the choice of a cleared level to play again. "CurrentLevel"
// and "PlayLevel" keep their meaning: choosing a level only stores it as "PlayLevel".
//
// Every write of progress merges with what is stored at that moment (another game on the same
// folder may have stored more since this one read it): cleared levels as a union, a best as the
// better of the two. A write that fails is shown to the player (SaveNotice) and the game goes
// on as if it had been saved.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "app/scene_loader.h"
#include "store/value.h"

namespace hh {
class World;
}

namespace handhold {

class Progress {
 public:
  static constexpr const char* ClearedKey = "ClearedLevels";
  static constexpr int kLevels = SceneLoader::maxLevel;

  // The stored bits; 0 for an absent or damaged key (logged), nothing when the file system
  // refused the read.
  static std::optional<int32_t> readCleared();
  static bool isCleared(int32_t bits, int level) {
    return level >= 1 && level <= kLevels && (bits >> (level - 1)) & 1;
  }
  static int clearedCount(int32_t bits);
  static bool allCleared(int32_t bits) { return clearedCount(bits) == kLevels; }
  // Level 1 always; another once cleared.
  static bool canChoose(int32_t bits, int level) { return level == 1 || isCleared(bits, level); }

  // Records the clear of a level; true when it is the clear that completed all five.
  static bool recordClear(hh::World& world, int level);
  // Stores the level as the one to play when it may be chosen; false (nothing stored) when not.
  // A failed write still lets the choice go on: this run plays the level.
  static bool choose(hh::World& world, int level);

  // The jump mode's best height in metres above the start, a float under its own key; 0 when
  // absent or damaged (logged).
  static constexpr const char* BestHeightKey = "JumpBestHeight";
  static float readBestHeight();
  // Stores the height when it beats the stored best; the best, never lowered.
  static float offerHeight(hh::World& world, float metres);

  // The merge of a best (a height, a time): stores candidate unless what is stored now is at
  // least as good by better(a, b), "a beats b". A stored value of another type, or damaged,
  // counts as none. Returns what the key holds afterwards; a failed write shows the notice
  // and returns candidate, as if it had been saved.
  template <class T>
  static T keepBetter(hh::World& world, const char* key, T candidate,
                      const std::function<bool(const T&, const T&)>& better) {
    return keepBetterValue(world, key, Value(candidate),
                           [&](const Value& a, const Value& b) {
                             return !b.is<T>() || (a.is<T>() && better(a.as<T>(), b.as<T>()));
                           })
        .template as<T>();
  }

 private:
  static Value keepBetterValue(hh::World& world, const char* key, const Value& candidate,
                               const std::function<bool(const Value&, const Value&)>& better);
};

}  // namespace handhold
