/*
 * Reads and writes the cleared bits and the best jump through DataSerializer, turning store
 * exceptions into log lines and fallback values. A read the file system refused comes back as
 * nothing, and recordClear and offerHeight then write nothing, so a good value that could not be
 * read is not overwritten. A damaged value counts as 0 instead, and the next clear or better jump
 * replaces it.
 */
#include "app/progress.h"

#include <string>

#include "app/scene_loader.h"
#include "engine/platform/log.h"
#include "store/data_serializer.h"

namespace handhold {

std::optional<int32_t> Progress::readCleared() {
  try {
    return DataSerializer::GetData<int32_t>(ClearedKey, 0);
  } catch (const FileSystemError& e) {
    hh::log::error(std::string("cannot read \"") + ClearedKey +
                   "\", leaving it as it is: " + e.what());
    return std::nullopt;
  } catch (const std::exception& e) {
    hh::log::error(std::string("cannot read \"") + ClearedKey +
                   "\", counting none cleared: " + e.what());
    return 0;
  }
}

int Progress::clearedCount(int32_t bits) {
  int n = 0;
  for (int level = 1; level <= kLevels; ++level) n += isCleared(bits, level) ? 1 : 0;
  return n;
}

bool Progress::recordClear(int level) {
  if (level < 1 || level > kLevels) return false;
  std::optional<int32_t> bits = readCleared();
  if (!bits) return false;
  // Taken before the new bit is added, so only the completing clear returns true: level 5 on bits
  // 15 gives 31 and true, a replay on 31 gives false. A failed store doesn't change the result.
  const bool allBefore = allCleared(*bits);
  const int32_t now = *bits | (int32_t{1} << (level - 1));
  if (now != *bits) {
    try {
      DataSerializer::SetData(ClearedKey, now, true);
    } catch (const std::exception& e) {
      hh::log::error(std::string("cannot store \"") + ClearedKey + "\": " + e.what());
    }
  }
  return !allBefore && allCleared(now);
}

bool Progress::choose(int level) {
  if (level < 1 || level > kLevels) return false;
  // After a refused read only level 1 can be chosen.
  const int32_t bits = readCleared().value_or(0);
  if (!canChoose(bits, level)) return false;
  try {
    DataSerializer::SetData(SceneLoader::DataKey::PlayLevel, int32_t{level}, true);
  } catch (const std::exception& e) {
    hh::log::error(std::string("cannot store \"") + SceneLoader::DataKey::PlayLevel +
                   "\": " + e.what());
    return false;
  }
  return true;
}

namespace {

// Nothing when the file system refused the read: the stored best may be good, so it is kept.
std::optional<float> readBest() {
  const char* key = Progress::BestHeightKey;
  try {
    // NaN fails both comparisons below, so it is logged and read as 0, like a negative.
    const float best = DataSerializer::GetData<float>(key, 0.0f);
    // A flipped bit can make any float; a best is a finite height of 0 or more.
    if (best >= 0 && best < 1e6f) return best;
    hh::log::error(std::string("stored \"") + key + "\" " + std::to_string(best) +
                   " is no height, using 0");
  } catch (const FileSystemError& e) {
    hh::log::error(std::string("cannot read \"") + key + "\", leaving it as it is: " + e.what());
    return std::nullopt;
  } catch (const std::exception& e) {
    hh::log::error(std::string("cannot read \"") + key + "\", using 0: " + e.what());
  }
  return 0.0f;
}

}  // namespace

float Progress::readBestHeight() {
  return readBest().value_or(0.0f);
}

float Progress::offerHeight(float metres) {
  const std::optional<float> best = readBest();
  // With no best to compare against, the offered height is returned but not stored.
  if (!best) return metres;
  if (!(metres > *best)) return *best;
  try {
    DataSerializer::SetData(BestHeightKey, metres, true);
  } catch (const std::exception& e) {
    hh::log::error(std::string("cannot store \"") + BestHeightKey + "\": " + e.what());
  }
  return metres;
}

}  // namespace handhold
