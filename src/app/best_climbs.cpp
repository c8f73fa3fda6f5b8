#include "app/best_climbs.h"

#include <charconv>
#include <cstdio>

#include "app/progress.h"
#include "app/save_notice.h"
#include "engine/platform/log.h"
#include "store/data_serializer.h"

namespace handhold {

namespace {

BestClimbs::Resimulate gResimulate = nullptr;

void store(hh::World& world, const std::string& key, const std::string& value) {
  try {
    DataSerializer::SetData(key, value, true);
  } catch (const std::exception& e) {
    SaveNotice::saveFailed(world, key.c_str(), e);
  }
}

void drop(const std::string& key) {
  try {
    DataSerializer::RemoveData(key, true);
  } catch (const std::exception& e) {
    hh::log::error("cannot remove \"" + key + "\": " + e.what());
  }
}

// The stored text, or nothing: none yet, or damaged (logged). Nothing too when the file system
// refused the read; `keep` then says the key must be left as it is.
std::optional<std::string> storedText(const std::string& key, bool& keep) {
  keep = false;
  try {
    if (!DataSerializer::ExistsData(key)) return std::nullopt;
    return DataSerializer::GetData<std::string>(key);
  } catch (const FileSystemError& e) {
    hh::log::error("cannot read \"" + key + "\", leaving it as it is: " + e.what());
    keep = true;
  } catch (const std::exception& e) {
    hh::log::error("cannot read \"" + key + "\", counting no best: " + e.what());
  }
  return std::nullopt;
}

// A best of other physics, played again: its new time and code, or nothing.
std::optional<BestClimbs::Best> replayed(const std::string& code, uint32_t physics) {
  const ClimbLink::Decoded old = ClimbLink::decode(code, physics);
  if (!old.climb || !gResimulate) return std::nullopt;
  const std::optional<long> steps = gResimulate(*old.climb);
  if (!steps) return std::nullopt;
  return BestClimbs::Best{*steps, ClimbLink::encode(*old.climb)};
}

}  // namespace

std::string BestClimbs::key(int level) {
  return "BestClimb" + std::to_string(level);
}

std::string BestClimbs::secondsText(long steps) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%ld.%02ld s", steps / 50, steps % 50 * 2);
  return buf;
}

std::string BestClimbs::text(const Best& best) {
  return std::to_string(best.steps) + " " + best.code;
}

std::optional<BestClimbs::Best> BestClimbs::parse(std::string_view text, int level) {
  const size_t space = text.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  long steps = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + space, steps);
  if (ec != std::errc() || end != text.data() + space || steps < 1 || steps > kMaxSteps)
    return std::nullopt;
  Best best{steps, std::string(text.substr(space + 1))};
  const std::optional<uint32_t> physics = ClimbLink::physicsOf(best.code);
  if (!physics) return std::nullopt;
  const ClimbLink::Decoded d = ClimbLink::decode(best.code, *physics);
  if (!d.climb || d.climb->mode != Climb::Mode::Grip || d.climb->level != level)
    return std::nullopt;
  return best;
}

std::optional<BestClimbs::Best> BestClimbs::read(hh::World& world, int level) {
  const std::string k = key(level);
  bool keep = false;
  const std::optional<std::string> stored = storedText(k, keep);
  if (!stored) return std::nullopt;
  std::optional<Best> best = parse(*stored, level);
  if (!best) {
    hh::log::error("stored \"" + k + "\" is no best clear, counting none");
    return std::nullopt;
  }
  const uint32_t physics = *ClimbLink::physicsOf(best->code);
  if (physics == ClimbLink::physicsVersion()) return best;
  best = replayed(best->code, physics);
  if (best) {
    hh::log::debug("\"" + k + "\" played again under new physics: " + std::to_string(best->steps) +
                   " steps");
    store(world, k, text(*best));
  } else {
    hh::log::debug("\"" + k + "\" no longer clears under new physics, dropped");
    drop(k);
  }
  return best;
}

std::optional<BestClimbs::Best> BestClimbs::offer(hh::World& world, int level, long steps,
                                                  const std::string& code) {
  // A best of other physics is played again first, so the two times compared are of one physics.
  read(world, level);
  const std::string k = key(level);
  // A minimum under the store's lock: a faster clear kept meanwhile by another game stays.
  const std::string kept = Progress::keepBetter<std::string>(
      world, k.c_str(), text({steps, code}), [level](const std::string& a, const std::string& b) {
        const std::optional<Best> stored = parse(b, level);
        return !stored || parse(a, level)->steps < stored->steps;
      });
  if (std::optional<Best> best = parse(kept, level)) return best;
  return Best{steps, code};
}

void BestClimbs::setResimulate(Resimulate resimulate) {
  gResimulate = resimulate;
}

}  // namespace handhold
