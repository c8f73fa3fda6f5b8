#include "app/star_times.h"

#include <charconv>
#include <sstream>

#include "engine/assets/loader.h"
#include "engine/platform/files.h"
#include "engine/platform/log.h"

namespace handhold {

namespace {

// "8.00" as 400 steps: exact, no floating point.
std::optional<long> stepsOf(std::string_view s) {
  const size_t dot = s.find('.');
  if (dot == std::string_view::npos || s.size() - dot != 3) return std::nullopt;
  long whole = 0, hundredths = 0;
  auto w = std::from_chars(s.data(), s.data() + dot, whole);
  auto h = std::from_chars(s.data() + dot + 1, s.data() + s.size(), hundredths);
  if (w.ec != std::errc() || w.ptr != s.data() + dot || h.ec != std::errc() ||
      h.ptr != s.data() + s.size() || whole < 0 || whole > 86400)
    return std::nullopt;
  const long total = whole * 100 + hundredths;
  if (total % 2) return std::nullopt;  // a step is 0.02 s
  return total / 2;
}

}  // namespace

std::map<int, StarTimes::Lines> StarTimes::parse(std::string_view text, std::string& error) {
  std::map<int, Lines> out;
  std::istringstream in{std::string(text)};
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    int level = 0;
    std::string three, two, extra;
    fields >> level >> three >> two;
    const auto a = stepsOf(three), b = stepsOf(two);
    if (!fields || (fields >> extra) || level < 1 || !a || !b || *a >= *b || out.count(level)) {
      error =
          "line " + std::to_string(n) + ": expected 'level seconds seconds', got '" + line + "'";
      return {};
    }
    out[level] = {*a, *b};
  }
  return out;
}

std::optional<StarTimes::Lines> StarTimes::forLevel(int level) {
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
  if (steps <= lines.threeStars) return 3;
  if (steps <= lines.twoStars) return 2;
  return 1;
}

}  // namespace handhold
