/*
 * Stores one best clear per day as lines of text under a single key. Changes go through update,
 * which parses the stored text, edits the map and writes all of it back, so lines that parse
 * rejects vanish at the next write. Reading and writing both take today's number, because it
 * decides which days are still kept. A day and the generator's version share the climb's seed, and
 * seedOf and dayOf are the two sides of that packing.
 */
#include "daily/day_bests.h"

#include <algorithm>
#include <charconv>
#include <functional>

#include "app/best_climbs.h"
#include "app/save_notice.h"
#include "daily/calendar.h"
#include "daily/wall.h"
#include "engine/platform/log.h"
#include "store/data_serializer.h"

namespace handhold::daily {

namespace {

// The whole text must be the number: "12x" stops early and an empty text is an error, so both
// fail.
template <class T>
bool wholeNumber(std::string_view s, T& out) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

// "YYYY-MM-DD STEPS STARS CODE" of a kept day, its code a climb of that day.
std::optional<std::pair<int32_t, DayBests::Best>> parseLine(std::string_view line, int32_t today) {
  std::string_view parts[4];
  // Only the first three spaces split the line; whatever follows, further spaces included, is the
  // code and is left to ClimbLink to judge.
  for (int i = 0; i < 3; ++i) {
    const size_t space = line.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    parts[i] = line.substr(0, space);
    line.remove_prefix(space + 1);
  }
  parts[3] = line;
  const std::optional<int32_t> day = parseDate(std::string(parts[0]));
  DayBests::Best best;
  if (!day || !linkDayAccepted(*day, today) || !wholeNumber(parts[1], best.steps) ||
      best.steps < 1 || best.steps > BestClimbs::kMaxSteps || !wholeNumber(parts[2], best.stars) ||
      best.stars < 1 || best.stars > 3)
    return std::nullopt;
  best.code = std::string(parts[3]);
  const std::optional<uint32_t> physics = ClimbLink::physicsOf(best.code);
  if (!physics) return std::nullopt;
  const ClimbLink::Decoded d = ClimbLink::decode(best.code, *physics);
  // The code must name the same day as the line's date, so a valid code under the wrong date is
  // refused.
  if (!d.climb || DayBests::dayOf(*d.climb) != day) return std::nullopt;
  return std::make_pair(*day, std::move(best));
}

// A line of a day that has left the window, or a best on another version's wall: no damage,
// it has only aged.
bool aged(std::string_view line, int32_t today) {
  const std::optional<int32_t> day = parseDate(std::string(line.substr(0, 10)));
  // This covers both ends of the window: a day beyond tomorrow, as after the clock was set back,
  // also goes without an error in the log.
  if (day && !linkDayAccepted(*day, today)) return true;
  const size_t code = line.rfind(' ');
  if (code == std::string_view::npos) return false;
  const std::optional<uint32_t> physics = ClimbLink::physicsOf(line.substr(code + 1));
  if (!physics) return false;
  const ClimbLink::Decoded d = ClimbLink::decode(line.substr(code + 1), *physics);
  return d.climb && DayBests::ofOtherWalls(*d.climb);
}

DayBests::Days daysIn(const Value& stored, int32_t today) {
  if (!stored.is<std::string>()) {
    // A missing value is the normal first use and stays quiet; only a value of another type is
    // logged.
    if (!stored.isNone())
      hh::log::error(std::string("stored \"") + DayBests::kKey + "\" is no text, counting none");
    return {};
  }
  return DayBests::parse(stored.as<std::string>(), today);
}

// The stored days changed by `change`, under the store's lock: what another game kept
// meanwhile stays.
void update(hh::World& world, int32_t today, const std::function<void(DayBests::Days&)>& change) {
  try {
    // The days are parsed again inside the callback and not taken from an earlier read, which
    // could lack a best written since. An exception ends in the save notice and does not reach the
    // caller.
    DataSerializer::UpdateData(DayBests::kKey, [&](const Value& stored) {
      DayBests::Days days = daysIn(stored, today);
      change(days);
      return Value(DayBests::text(days));
    });
  } catch (const std::exception& e) {
    SaveNotice::saveFailed(world, DayBests::kKey, e);
  }
}

}  // namespace

DayBests::Days DayBests::parse(std::string_view text, int32_t today) {
  Days days;
  // Lines split by hand: streams would bring the C++ locales into the browser's download.
  for (size_t start = 0; start < text.size();) {
    // Without a further newline find gives npos, the largest value, so min picks the text's end;
    // start then lies past it and the loop stops. A last line needs no newline.
    const size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    // When two lines name the same day, the later one wins.
    if (auto day = parseLine(line, today))
      days[day->first] = std::move(day->second);
    else if (!aged(line, today))
      hh::log::error(std::string("a line of \"") + kKey + "\" is no day's best, counting none");
  }
  return days;
}

// The map is ordered, so lines come out by ascending day, each ending in a newline as parse
// expects.
std::string DayBests::text(const Days& days) {
  std::string s;
  for (const auto& [day, best] : days)
    s += dateText(day) + " " + std::to_string(best.steps) + " " + std::to_string(best.stars) + " " +
         best.code + "\n";
  return s;
}

DayBests::Days DayBests::read(int32_t today) {
  try {
    if (!DataSerializer::ExistsData(kKey)) return {};
    return parse(DataSerializer::GetData<std::string>(kKey), today);
  } catch (const std::exception& e) {
    hh::log::error(std::string("cannot read \"") + kKey + "\", counting no best: " + e.what());
    return {};
  }
}

std::optional<DayBests::Best> DayBests::read(int32_t day, int32_t today) {
  Days days = read(today);
  auto it = days.find(day);
  if (it == days.end()) return std::nullopt;
  return std::move(it->second);
}

std::optional<DayBests::Best> DayBests::offer(hh::World& world, int32_t day, int32_t today,
                                              const Best& best) {
  if (!linkDayAccepted(day, today)) return std::nullopt;
  // Starts as the new clear, so that is also the answer when the save fails before the callback
  // runs.
  std::optional<Best> after = best;
  update(world, today, [&](Days& days) {
    auto it = days.find(day);
    // Strictly faster: an equal time keeps the stored clear and its code.
    if (it == days.end() || best.steps < it->second.steps)
      days[day] = best;
    else
      after = it->second;
  });
  return after;
}

void DayBests::replace(hh::World& world, int32_t day, int32_t today,
                       const std::optional<Best>& best) {
  update(world, today, [&](Days& days) {
    // A day outside the window is erased even when a best is given.
    if (best && linkDayAccepted(day, today))
      days[day] = *best;
    else
      days.erase(day);
  });
}

std::optional<int32_t> DayBests::dayOf(const Climb& climb) {
  if (climb.mode != Climb::Mode::Day || climb.level != 0 || ofOtherWalls(climb))
    return std::nullopt;
  const uint64_t day = climb.seed & 0xffffffffu;
  // Compared in 64 bits before the cast, so a large value in the seed cannot turn into a negative
  // day.
  if (day > static_cast<uint64_t>(kLastDay)) return std::nullopt;
  return static_cast<int32_t>(day);
}

uint64_t DayBests::seedOf(int32_t day) {
  // Day 400 gives version * 2^32 + 400. Casting the day to 32 unsigned bits first keeps a negative
  // one from filling the version's bits with ones.
  return uint64_t{kWallsVersion} << 32 | static_cast<uint32_t>(day);
}

bool DayBests::ofOtherWalls(const Climb& climb) {
  return climb.mode == Climb::Mode::Day && climb.seed >> 32 != kWallsVersion;
}

}  // namespace handhold::daily
