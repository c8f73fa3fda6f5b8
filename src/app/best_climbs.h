// The player's best clear of each grip level: its time in physics steps and its climb, in one
// string key per level ("BestClimb1" … "BestClimb5": "STEPS CODE"), so the two never disagree.
// A damaged key counts as no best (logged) and the next clear replaces it. A best made under
// other physics is played again on first use: kept with its new time when it still clears,
// dropped when not.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/climb_link.h"

namespace hh {
class World;
}

namespace handhold {

class BestClimbs {
 public:
  struct Best {
    long steps = 0;
    std::string code;  // ClimbLink's code of the climb
  };
  // A day of steps: no clear takes longer.
  static constexpr long kMaxSteps = 24L * 3600 * 50;

  static std::string key(int level);  // "BestClimb3"
  // "12.34 s" for a time in physics steps of 0.02 s.
  static std::string secondsText(long steps);

  // The level's best, or nothing (none yet, damaged, unreadable, or no longer clearing).
  static std::optional<Best> read(hh::World& world, int level);
  // Keeps the clear when it beats the stored best, and returns the best after it: never slower.
  static std::optional<Best> offer(hh::World& world, int level, long steps,
                                   const std::string& code);

  static std::string text(const Best& best);
  // The key's text, when it holds a time and a code of a climb of this level.
  static std::optional<Best> parse(std::string_view text, int level);

  // How a climb of other physics is played again: the steps of its clear, or nothing. The grip
  // mode sets it; without one such a best is dropped.
  using Resimulate = std::optional<long> (*)(const Climb& climb);
  static void setResimulate(Resimulate resimulate);
};

// The jump mode's best-height run: its height in millimetres above the start and its climb (its
// wall's seed and touches), in one string key ("JumpBestClimb": "MILLIMETRES CODE"), written at
// the end of a run that beats it, beside the height under "JumpBestHeight". Damaged, cut short or
// not a jump climb counts as no best; a best of other physics is played again on first use and
// kept with its new height.
class JumpBestClimb {
 public:
  static constexpr const char* DataKey = "JumpBestClimb";
  struct Best {
    long millimetres = 0;
    std::string code;
  };
  // A kilometre: no wall is taller.
  static constexpr long kMaxMillimetres = 1000000;

  // Whole millimetres of a height in metres, rounded down: "12.3 m" stays 12.3 m.
  static long millimetres(float metres);
  static std::optional<Best> read(hh::World& world);
  // Keeps the run when it goes higher than the stored best; the best after it, never lower.
  static std::optional<Best> offer(hh::World& world, long millimetres, const std::string& code);
  static std::string text(const Best& best);
  static std::optional<Best> parse(std::string_view text);

  // How a jump climb of other physics is played again: its height in millimetres, or nothing.
  // The jump mode sets it.
  using Resimulate = std::optional<long> (*)(const Climb& climb);
  static void setResimulate(Resimulate resimulate);
};

}  // namespace handhold
