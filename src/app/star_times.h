// The grip levels' star time lines, from the small table beside the level templates
// (assets/LevelData/StarTimes.txt, written by tools/grip_levels/make_star_times.py): a clear
// at or under the first line earns three stars, at or under the second two, else one.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace handhold {

class StarTimes {
 public:
  // Physics steps, at most.
  struct Lines {
    long threeStars = 0;
    long twoStars = 0;
  };
  static constexpr const char* kResource = "LevelData/StarTimes.txt";

  // The level's lines from the table, read once; nothing for a level the table lacks or a
  // table that cannot be read (logged once).
  static std::optional<Lines> forLevel(int level);
  static int stars(long steps, const Lines& lines);

  // The table's text; a line that is not "level seconds seconds" (two decimals, whole steps,
  // the first line under the second) is an error naming the line.
  static std::map<int, Lines> parse(std::string_view text, std::string& error);
};

}  // namespace handhold
