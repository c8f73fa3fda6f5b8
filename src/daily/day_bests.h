// The player's best clear of each day's climb, for the days a link may name (the calendar's 30
// and tomorrow), in one string key: "DayBests", a line a day, "YYYY-MM-DD STEPS STARS CODE"
// (physics steps of 0.02 s, the stars the clear earned on that day's lines, ClimbLink's code).
// The time is the clear played again, as a level's best is. Days that have left the window are
// dropped at every write. A damaged key, or a damaged line, counts as no best (logged) and the
// next clear replaces it. The stars are kept so the calendar shows them without proving
// thirty walls.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "app/climb_link.h"

namespace hh {
class World;
}

namespace handhold::daily {

class DayBests {
 public:
  static constexpr const char* kKey = "DayBests";
  struct Best {
    long steps = 0;
    int stars = 1;
    std::string code;
  };
  using Days = std::map<int32_t, Best>;

  // The days kept on `today`, each a best of a climb of its own day; a line that is not one is
  // skipped (logged).
  static Days parse(std::string_view text, int32_t today);
  static std::string text(const Days& days);

  // What is stored, or no days (none yet, damaged, unreadable: logged).
  static Days read(int32_t today);
  static std::optional<Best> read(int32_t day, int32_t today);
  // Keeps the clear when it beats the day's stored best; the day's best after it.
  static std::optional<Best> offer(hh::World& world, int32_t day, int32_t today, const Best& best);
  // Sets the day's best outright (a best played again under new physics), or drops it.
  static void replace(hh::World& world, int32_t day, int32_t today,
                      const std::optional<Best>& best);

  // The day of a climb's code, undamaged, of any physics; nothing when it is no day's climb or
  // one on another version's walls.
  static std::optional<int32_t> dayOf(const Climb& climb);
  // A day's climb names the day and the generator's version: the day in the seed's low 32 bits,
  // the version above them.
  static uint64_t seedOf(int32_t day);
  // A day's climb made on the walls of another version of the generator.
  static bool ofOtherWalls(const Climb& climb);
};

}  // namespace handhold::daily
