/*
 * Keeps cleared levels and best values in the store and holds no state of its own. Writes go
 * through an UpdateData callback that decides from the value stored at that moment, never from an
 * earlier read. A failed write goes to SaveNotice and the caller still gets a usable result.
 */
#include "app/progress.h"

#include <string>

#include "app/save_notice.h"
#include "app/scene_loader.h"
#include "engine/platform/log.h"
#include "store/data_serializer.h"

namespace handhold {

// The two failures differ for the caller: an unreadable file gives nullopt, so it can be told from
// a damaged value, which counts as 0.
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

// Bits beyond kLevels are ignored: 0b00101 counts 2, for levels 1 and 3.
int Progress::clearedCount(int32_t bits) {
  int n = 0;
  for (int level = 1; level <= kLevels; ++level) n += isCleared(bits, level) ? 1 : 0;
  return n;
}

bool Progress::recordClear(hh::World& world, int level) {
  if (level < 1 || level > kLevels) return false;
  const int32_t bit = int32_t{1} << (level - 1);
  bool allBefore = false;
  // Starts as this level's bit alone, the value that stands if the update fails before its
  // callback runs.
  int32_t now = bit;
  try {
    DataSerializer::UpdateData(ClearedKey, [&](const Value& stored) {
      const int32_t before = stored.is<int32_t>() ? stored.as<int32_t>() : 0;
      allBefore = allCleared(before);
      now = before | bit;
      return Value(now);
    });
  } catch (const std::exception& e) {
    SaveNotice::saveFailed(world, ClearedKey, e);
  }
  // True only on the step to complete: stored 0b01111 with level 5 gives 0b11111 and true;
  // clearing level 5 again finds all set before and gives false.
  return !allBefore && allCleared(now);
}

bool Progress::choose(hh::World& world, int level) {
  if (level < 1 || level > kLevels) return false;
  // When the file cannot be read, no level counts as cleared, so only level 1 can be chosen.
  const int32_t bits = readCleared().value_or(0);
  if (!canChoose(bits, level)) return false;
  try {
    DataSerializer::SetData(SceneLoader::DataKey::PlayLevel, int32_t{level}, true);
  } catch (const std::exception& e) {
    SaveNotice::saveFailed(world, SceneLoader::DataKey::PlayLevel, e);
  }
  return true;
}

namespace {

// A flipped bit can make any float; a best is a finite height of 0 or more.
bool isHeight(float metres) {
  // NaN fails the first comparison and infinity the second.
  return metres >= 0 && metres < 1e6f;
}

}  // namespace

float Progress::readBestHeight() {
  const char* key = BestHeightKey;
  try {
    const float best = DataSerializer::GetData<float>(key, 0.0f);
    if (isHeight(best)) return best;
    hh::log::error(std::string("stored \"") + key + "\" " + std::to_string(best) +
                   " is no height, using 0");
  } catch (const std::exception& e) {
    hh::log::error(std::string("cannot read \"") + key + "\", using 0: " + e.what());
  }
  return 0.0f;
}

// A stored value that is no height loses to the offered one; a plain a > b would keep a stored NaN
// for good, as it compares false with everything.
float Progress::offerHeight(hh::World& world, float metres) {
  return keepBetter<float>(world, BestHeightKey, metres,
                           [](const float& a, const float& b) { return a > b || !isHeight(b); });
}

Value Progress::keepBetterValue(hh::World& world, const char* key, const Value& candidate,
                                const std::function<bool(const Value&, const Value&)>& better) {
  try {
    return DataSerializer::UpdateData(key, [&](const Value& stored) {
      // The empty Value leaves the key as it is: with 12.5 stored, an offer of 9 returns it and
      // 12.5 remains.
      return stored.isNone() || better(candidate, stored) ? candidate : Value();
    });
  } catch (const std::exception& e) {
    SaveNotice::saveFailed(world, key, e);
    return candidate;
  }
}

}  // namespace handhold
