/*
 * Reads the table of star times and rates a clear against it. parse() turns each line into a level
 * and two limits, converting seconds to whole physics steps so that comparisons are exact.
 * forLevel() keeps the parsed table for the life of the process, and stars() compares a clear's
 * step count with the limits it returns.
 */
#include "app/star_times.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "engine/assets/loader.h"
#include "engine/platform/files.h"
#include "engine/platform/log.h"

namespace handhold {

namespace {

// "8.00" as 400 steps: exact, no floating point.
std::optional<long> stepsOf(std::string_view s) {
  const size_t dot = s.find('.');
  // The dot and two decimals make exactly three characters, so "8.0" and "8" are refused.
  if (dot == std::string_view::npos || s.size() - dot != 3) return std::nullopt;
  long whole = 0, hundredths = 0;
  auto w = std::from_chars(s.data(), s.data() + dot, whole);
  auto h = std::from_chars(s.data() + dot + 1, s.data() + s.size(), hundredths);
  // Each number must use up its whole part, or "8x.00" would pass as 8. The upper limit also keeps
  // the sum below small enough for a 32-bit long.
  if (w.ec != std::errc() || w.ptr != s.data() + dot || h.ec != std::errc() ||
      h.ptr != s.data() + s.size() || whole < 0 || whole > 86400)
    return std::nullopt;
  // "8.02" gives 802 and so 401 steps; "8.01" gives 801, which falls between two steps and is
  // refused.
  const long total = whole * 100 + hundredths;
  if (total % 2) return std::nullopt;  // a step is 0.02 s
  return total / 2;
}

// A line's fields between blanks (spaces, tabs, a carriage return).
std::vector<std::string_view> fieldsOf(std::string_view line) {
  std::vector<std::string_view> out;
  constexpr std::string_view blanks = " \t\r\v\f";
  for (size_t at = line.find_first_not_of(blanks); at != std::string_view::npos;) {
    // The last field has no blank after it, so the end is clamped to the line's size. The fields
    // are views into the caller's text and must not outlive it.
    const size_t end = std::min(line.find_first_of(blanks, at), line.size());
    out.push_back(line.substr(at, end - at));
    at = line.find_first_not_of(blanks, end);
  }
  return out;
}

std::optional<int> levelOf(std::string_view s) {
  int level = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), level);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || level < 1) return std::nullopt;
  return level;
}

}  // namespace

// Without streams: they would bring the C++ locales into the browser's download.
std::map<int, StarTimes::Lines> StarTimes::parse(std::string_view text, std::string& error) {
  std::map<int, Lines> out;
  int n = 0;
  for (size_t start = 0; start < text.size();) {
    const size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++n;
    // A line of blanks alone is not skipped: it has no fields and counts as an error.
    if (line.empty() || line[0] == '#') continue;
    const auto fields = fieldsOf(line);
    const auto level = fields.size() == 3 ? levelOf(fields[0]) : std::nullopt;
    const auto a = level ? stepsOf(fields[1]) : std::nullopt;
    const auto b = level ? stepsOf(fields[2]) : std::nullopt;
    // The order matters: a and b are compared only once both are known to hold a value. A level
    // listed twice is refused too.
    if (!level || !a || !b || *a >= *b || out.count(*level)) {
      error = "line " + std::to_string(n) + ": expected 'level seconds seconds', got '" +
              std::string(line) + "'";
      // One bad line discards the whole table. The caller must look at error, as a text with no
      // entries also gives an empty map.
      return {};
    }
    out[*level] = {*a, *b};
  }
  return out;
}

std::optional<StarTimes::Lines> StarTimes::forLevel(int level) {
  // A failure is kept as an empty table, so the file is not tried again.
  static const std::map<int, Lines> table = [] {
    const std::string file = hh::assets::root() + "/" + kResource;
    std::string error;
    try {
      std::map<int, Lines> t = parse(hh::files::readText(file, 64 * 1024), error);
      if (error.empty()) return t;
    } catch (const std::exception& e) {
      error = e.what();
    }
    hh::log::error("cannot read the star times " + file + ": " + error);
    return std::map<int, Lines>{};
  }();
  auto it = table.find(level);
  if (it == table.end()) return std::nullopt;
  return it->second;
}

int StarTimes::stars(long steps, const Lines& lines) {
  // Relies on threeStars being the smaller, which parse() ensures. With limits 400 and 500, 400
  // steps earn three stars, 401 two and 501 one.
  if (steps <= lines.threeStars) return 3;
  if (steps <= lines.twoStars) return 2;
  return 1;
}

}  // namespace handhold
