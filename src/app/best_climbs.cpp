#include "app/best_climbs.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "app/progress.h"
#include "app/save_notice.h"
#include "engine/platform/log.h"
#include "store/data_serializer.h"

namespace handhold {

namespace {

BestClimbs::Resimulate gResimulate = nullptr;
JumpBestClimb::Resimulate gJumpResimulate = nullptr;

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

// A best of other physics, played again: its new figure and code, or nothing.
template <class Best>
std::optional<Best> replayed(const std::string& code, uint32_t physics,
                             std::optional<long> (*resimulate)(const Climb&)) {
  const ClimbLink::Decoded old = ClimbLink::decode(code, physics);
  if (!old.climb || !resimulate) return std::nullopt;
  const std::optional<long> figure = resimulate(*old.climb);
  if (!figure) return std::nullopt;
  return Best{*figure, ClimbLink::encode(*old.climb)};
}

// The stored best, parsed; one of other physics is played again and stored anew, or dropped
// when it no longer makes a best.
template <class Best, class Parse, class Text>
std::optional<Best> readBest(hh::World& world, const std::string& key, Parse parse, Text text,
                             std::optional<long> (*resimulate)(const Climb&)) {
  bool keep = false;
  const std::optional<std::string> stored = storedText(key, keep);
  if (!stored) return std::nullopt;
  std::optional<Best> best = parse(*stored);
  if (!best) {
    hh::log::error("stored \"" + key + "\" is no best, counting none");
    return std::nullopt;
  }
  const uint32_t physics = *ClimbLink::physicsOf(best->code);
  if (physics == ClimbLink::physicsVersion()) return best;
  best = replayed<Best>(best->code, physics, resimulate);
  if (best) {
    hh::log::debug("\"" + key + "\" played again under new physics: " + text(*best));
    store(world, key, text(*best));
  } else {
    hh::log::debug("\"" + key + "\" no longer makes a best under new physics, dropped");
    drop(key);
  }
  return best;
}

// "FIGURE CODE", the figure a whole number from 1 to `most` and the code a climb of this mode
// and level.
template <class Best>
std::optional<Best> parseFigured(std::string_view text, long most, Climb::Mode mode, int level) {
  const size_t space = text.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  long figure = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + space, figure);
  if (ec != std::errc() || end != text.data() + space || figure < 1 || figure > most)
    return std::nullopt;
  Best best{figure, std::string(text.substr(space + 1))};
  const std::optional<uint32_t> physics = ClimbLink::physicsOf(best.code);
  if (!physics) return std::nullopt;
  const ClimbLink::Decoded d = ClimbLink::decode(best.code, *physics);
  if (!d.climb || d.climb->mode != mode || d.climb->level != level) return std::nullopt;
  return best;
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
  return parseFigured<Best>(text, kMaxSteps, Climb::Mode::Grip, level);
}

std::optional<BestClimbs::Best> BestClimbs::read(hh::World& world, int level) {
  return readBest<Best>(
      world, key(level), [level](std::string_view t) { return parse(t, level); },
      [](const Best& b) { return text(b); }, gResimulate);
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

long JumpBestClimb::millimetres(float metres) {
  if (!(metres > 0)) return 0;
  return std::min(kMaxMillimetres, static_cast<long>(std::floor(double{metres} * 1000)));
}

std::string JumpBestClimb::text(const Best& best) {
  return std::to_string(best.millimetres) + " " + best.code;
}

std::optional<JumpBestClimb::Best> JumpBestClimb::parse(std::string_view text) {
  return parseFigured<Best>(text, kMaxMillimetres, Climb::Mode::Jump, 0);
}

std::optional<JumpBestClimb::Best> JumpBestClimb::read(hh::World& world) {
  return readBest<Best>(world, DataKey, &parse, &text, gJumpResimulate);
}

std::optional<JumpBestClimb::Best> JumpBestClimb::offer(hh::World& world, long millimetres,
                                                        const std::string& code) {
  // A best of other physics is played again first, so the two heights compared are of one
  // physics.
  read(world);
  // A maximum under the store's lock: a higher run kept meanwhile by another game stays.
  const std::string kept = Progress::keepBetter<std::string>(
      world, DataKey, text({millimetres, code}), [](const std::string& a, const std::string& b) {
        const std::optional<Best> stored = parse(b);
        return !stored || parse(a)->millimetres > stored->millimetres;
      });
  if (std::optional<Best> best = parse(kept)) return best;
  return Best{millimetres, code};
}

void JumpBestClimb::setResimulate(Resimulate resimulate) {
  gJumpResimulate = resimulate;
}

}  // namespace handhold
