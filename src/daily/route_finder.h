// Proves a day's wall climbable before anyone sees it. The hold graph is searched for a route
// (a sequence of moves, each a limb to a hold within the climber's measured reach), the route
// is played on the real physics (ProofRun), and a move that shows the heart red, falls or
// misses its hold is struck from the graph before the next search. A wall passes once one
// route clears without a single red frame and a second through at least one other hold does
// too; else the next sub-seed's wall is tried. Everything is bounded by simulated frames, never
// by time, so every device settles on the same wall.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/star_times.h"
#include "daily/proof_run.h"
#include "daily/wall.h"
#include "engine/runtime/replay.h"

namespace handhold::daily {

// The work a day may take: simulated 60 Hz frames, over every sub-seed tried.
inline constexpr long kDayFrames = 60000;
// The sub-seeds tried before the weekday's fallback wall.
inline constexpr int kMaxSubSeeds = 12;
// The searches of one route: each strikes the move that failed.
inline constexpr int kRunsPerRoute = 6;
// States one graph search may open: a route is found within a thousand or so, and a wall with
// none would open hundreds of thousands.
inline constexpr long kSearchStates = 20000;

// The day's star lines, in physics steps of 0.02 s, from the proof's clear in frames of 1/60 s:
// three stars a little over the proof's time, two at twice it, as the levels' lines sit over a
// brisk, sure climb.
StarTimes::Lines starLinesFor(long clearFrames);

struct Proof {
  Wall wall;
  std::shared_ptr<const std::string> templateText;
  std::vector<Move> routes[2];
  long clearFrames[2] = {0, 0};  // frames of 1/60 s from the first frame to the clear
  hh::Replay replay;             // the first route's touches
  StarTimes::Lines stars;
  int subSeedsTried = 0;  // walls generated, this one included
  int rejected = 0;       // of them, those that failed
  bool fallback = false;  // no sub-seed passed within the work
  bool refused = false;   // the day has no wall (before the first, past the last)
  long framesUsed = 0;
};

// The graph search alone (tests, the search): the fewest and gentlest moves from the start to
// a hand on the goal, avoiding the struck moves; with `others`, the route must also take at
// least one hold outside that set.
struct StateKey {
  uint8_t at[4];
  friend auto operator<=>(const StateKey&, const StateKey&) = default;
};
struct StruckMove {
  StateKey from;
  Move move;
  friend auto operator<=>(const StruckMove& a, const StruckMove& b) {
    if (auto c = a.from <=> b.from; c != 0) return c;
    if (auto c = a.move.limb <=> b.move.limb; c != 0) return c;
    return a.move.hold <=> b.move.hold;
  }
  friend bool operator==(const StruckMove&, const StruckMove&) = default;
};
std::optional<std::vector<Move>> searchRoute(const Wall& wall, const std::set<StruckMove>& struck,
                                             const std::set<int>* others);

// A second route through a hold outside `first`, and no detour: a limb that visits a hold
// and comes straight back is no other way up.
inline constexpr int kDetourTries = 8;
std::optional<std::vector<Move>> searchOtherRoute(const Wall& wall, std::set<StruckMove> struck,
                                                  const std::set<int>& first);

// The whole day's search, run in slices of work so a screen can show it is busy.
class DaySearch {
 public:
  explicit DaySearch(int32_t day);
  ~DaySearch();
  // Runs up to `frames` more simulated frames; true once the proof is done.
  bool advance(long frames);
  bool done() const { return proof_.has_value(); }
  const Proof& proof() const { return *proof_; }

 private:
  struct Attempt;
  void nextWall();
  void finish(bool fallback);
  int32_t day_;
  long framesLeft_ = kDayFrames;
  int subSeed_ = -1;
  int rejected_ = 0;
  std::unique_ptr<Attempt> attempt_;
  std::optional<Proof> proof_;
};

// The whole search at once (tests, benchmarks, the tool).
Proof proveDay(int32_t day);

}  // namespace handhold::daily
