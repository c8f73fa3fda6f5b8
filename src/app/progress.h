// Which grip levels the player has cleared, kept under "ClearedLevels" as an int whose bit
// n - 1 stands for level n, and the choice of a cleared level to play again. "CurrentLevel"
// and "PlayLevel" keep their meaning: choosing a level only stores it as "PlayLevel".
#pragma once

#include <cstdint>
#include <optional>

#include "app/scene_loader.h"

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
  static bool recordClear(int level);
  // Stores the level as the one to play when it may be chosen; false (nothing stored) when not.
  static bool choose(int level);

  // The jump mode's best height in metres above the start, a float under its own key; 0 when
  // absent or damaged (logged).
  static constexpr const char* BestHeightKey = "JumpBestHeight";
  static float readBestHeight();
  // Stores the height when it beats the stored best; the best, never lowered.
  static float offerHeight(float metres);
};

}  // namespace handhold
