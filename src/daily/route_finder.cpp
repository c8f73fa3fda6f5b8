// The route finder, in order: the reach envelope of one move, the graph search, the star
// lines, and the day's search that plays routes on the physics.
#include "daily/route_finder.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <queue>
#include <tuple>

#include "daily/calendar.h"
#include "daily/reach.h"

namespace handhold::daily {

namespace {

// One byte per limb's hold, then the flag at bit 32: holds 0, 1, 2, 3 with the flag set give
// 0x103020100. Unpacking drops the flag, so the search reads it from the key itself.
uint64_t packed(const StateKey& s, bool other) {
  return uint64_t{s.at[0]} | uint64_t{s.at[1]} << 8 | uint64_t{s.at[2]} << 16 |
         uint64_t{s.at[3]} << 24 | uint64_t{other} << 32;
}

StateKey unpacked(uint64_t k) {
  return {{static_cast<uint8_t>(k), static_cast<uint8_t>(k >> 8), static_cast<uint8_t>(k >> 16),
           static_cast<uint8_t>(k >> 24)}};
}

}  // namespace

// A cheapest-first search over whole stances, four holds at a time. The flag is part of the state:
// the same stance reached with and without a hold outside `others` counts as two, or a cheap route
// lacking such a hold would hide a dearer one that has it.
std::optional<std::vector<Move>> searchRoute(const Wall& wall, const std::set<StruckMove>& struck,
                                             const std::set<int>* others) {
  const int goal = wall.goal();
  const int n = static_cast<int>(wall.holds.size());
  // Hold indices must fit the key's single bytes.
  if (goal < 0 || n > 250) return std::nullopt;
  struct Node {
    int64_t cost;
    uint64_t parent;
    Move move;
  };
  std::map<uint64_t, Node> seen;
  // Cheapest first; ties by the order found, so every build walks the same way.
  using Entry = std::tuple<int64_t, long, uint64_t>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
  const StateKey start{{0, 1, 2, 3}};
  // Without `others` the flag starts set, so any stance with a hand on the goal will do.
  const uint64_t startKey = packed(start, others == nullptr);
  seen[startKey] = {0, startKey, {}};
  long order = 0, opened = 0;
  open.push({0, order++, startKey});
  // Reaching the cap gives the same empty answer as a graph with no route.
  while (!open.empty() && opened < kSearchStates) {
    auto [cost, unused, key] = open.top();
    open.pop();
    // A state found again more cheaply is pushed a second time. Its older, dearer entry is dropped
    // here and does not count as opened.
    if (seen[key].cost < cost) continue;
    ++opened;
    const StateKey s = unpacked(key);
    const bool other = (key >> 32) != 0;
    // Tested when the state is taken out, not when it is found: only then is its cost known to be
    // the lowest.
    if ((s.at[kLeftHand] == goal || s.at[kRightHand] == goal) && other) {
      std::vector<Move> route;
      for (uint64_t k = key; k != startKey; k = seen[k].parent) route.push_back(seen[k].move);
      std::reverse(route.begin(), route.end());
      return route;
    }
    for (int limb : {kLeftFoot, kRightFoot, kLeftHand, kRightHand})
      for (int h = 0; h < n; ++h) {
        // No two limbs share a hold, and a limb cannot move to the one it is on.
        if (std::find(std::begin(s.at), std::end(s.at), h) != std::end(s.at)) continue;
        if (struck.count({s, {limb, h}})) continue;
        const std::optional<int32_t> strain = moveStrain(wall, s.at, limb, h);
        if (!strain) continue;
        StateKey t = s;
        t.at[limb] = static_cast<uint8_t>(h);
        const bool tOther = other || (others && !others->count(h));
        const uint64_t tk = packed(t, tOther);
        // A move costs the same at rest and more near the edge of the reach: gentle routes.
        const int64_t c = cost + 100 + *strain * *strain / 50;
        // Strain 0 adds 100 to the cost, 50 adds 150 and 100 adds 300, so one move at the very
        // edge weighs as much as three easy ones. On equal cost the path found first stays.
        auto it = seen.find(tk);
        if (it != seen.end() && it->second.cost <= c) continue;
        seen[tk] = {c, key, {limb, h}};
        open.push({c, order++, tk});
      }
  }
  return std::nullopt;
}

namespace {

// A limb that goes to a hold and comes straight back, with that hold its route's only
// difference, has not climbed another way: the move back at its state, or nothing.
std::optional<StruckMove> detourIn(const std::vector<Move>& route) {
  // Follows the route and, for each move, looks ahead to the same limb's next one. If a hand goes
  // from hold 5 to 9 and then back to 5, the return is reported with the stance just before it,
  // including what other limbs did in between.
  StateKey s{{0, 1, 2, 3}};
  for (size_t i = 0; i < route.size(); ++i) {
    const int limb = route[i].limb;
    const uint8_t before = s.at[limb];
    s.at[limb] = static_cast<uint8_t>(route[i].hold);
    StateKey t = s;
    for (size_t j = i + 1; j < route.size(); ++j) {
      if (route[j].limb == limb) {
        if (route[j].hold == before) return StruckMove{t, route[j]};
        break;
      }
      t.at[route[j].limb] = static_cast<uint8_t>(route[j].hold);
    }
  }
  return std::nullopt;
}

}  // namespace

// The struck set is taken by value, so returns struck here do not reach the caller's set.
std::optional<std::vector<Move>> searchOtherRoute(const Wall& wall, std::set<StruckMove> struck,
                                                  const std::set<int>& first) {
  for (int tries = 0; tries < kDetourTries; ++tries) {
    std::optional<std::vector<Move>> route = searchRoute(wall, struck, &first);
    if (!route) return route;
    const std::optional<StruckMove> detour = detourIn(*route);
    if (!detour) return route;
    struck.insert(*detour);
  }
  return std::nullopt;
}

// For example, 600 frames are 500 steps, which gives lines at 625 and 1000.
StarTimes::Lines starLinesFor(long clearFrames) {
  // Whole steps from whole frames: no float reaches a line.
  const long steps = clearFrames * 5 / 6;
  return {steps * 5 / 4, steps * 2};
}

// All that one wall's trial must remember between slices. An empty `run` means a route has to be
// searched next; otherwise `state` holds the stance from which `route[next]` is played. Struck
// moves carry over from the first phase to the second.
struct DaySearch::Attempt {
  Wall wall;
  std::shared_ptr<const std::string> text;
  std::set<StruckMove> struck;
  int phase = 0;  // 0: the first route; 1: a second through another hold
  int runs = 0;   // of this phase
  std::vector<Move> proven[2];
  long clearFrames[2] = {0, 0};
  hh::Replay replay;
  std::unique_ptr<ProofRun> run;
  std::vector<Move> route;
  size_t next = 0;
  StateKey state{{0, 1, 2, 3}};
};

DaySearch::DaySearch(int32_t day) : day_(day) {}
DaySearch::~DaySearch() = default;

void DaySearch::nextWall() {
  ++subSeed_;
  attempt_ = std::make_unique<Attempt>();
  attempt_->wall = generateWall(day_, subSeed_);
  attempt_->text = std::make_shared<const std::string>(templateJson(attempt_->wall));
}

void DaySearch::finish(bool fallback) {
  Proof p;
  if (fallback) {
    p.wall = fallbackWall(day_);
    p.templateText = std::make_shared<const std::string>(templateJson(p.wall));
    p.routes[0] = p.wall.drawnRoute;
    // No climb is played here, so the time is estimated at 100 frames a move: eight moves make 850
    // frames, 708 steps, and lines at 885 and 1416.
    p.stars = starLinesFor(ProofRun::kSettleFrames + 100 * static_cast<long>(p.routes[0].size()));
  } else {
    Attempt& a = *attempt_;
    p.wall = a.wall;
    p.templateText = a.text;
    for (int i = 0; i < 2; ++i) {
      p.routes[i] = a.proven[i];
      p.clearFrames[i] = a.clearFrames[i];
    }
    p.replay = std::move(a.replay);
    p.stars = starLinesFor(a.clearFrames[0]);
  }
  p.fallback = fallback;
  p.subSeedsTried = subSeed_ + 1;
  p.rejected = rejected_;
  p.framesUsed = kDayFrames - framesLeft_;
  attempt_.reset();
  proof_ = std::move(p);
}

// A move is given the day's remaining frames, not the slice's, so a slice may overrun but never
// cuts a move short. Where the slices fall therefore does not change which wall is chosen.
bool DaySearch::advance(long frames) {
  if (!proof_ && !hasWall(day_)) {
    proof_ = Proof{};
    proof_->refused = true;
  }
  while (!proof_ && frames > 0) {
    if (!attempt_) {
      // Sub-seeds run from 0 to kMaxSubSeeds - 1, since the counter starts at -1.
      if (subSeed_ + 1 >= kMaxSubSeeds || framesLeft_ <= 0) {
        finish(true);
        break;
      }
      nextWall();
    }
    Attempt& a = *attempt_;
    // This destroys the attempt that `a` refers to, so each call must be followed at once by
    // `continue`.
    auto reject = [&] {
      ++rejected_;
      attempt_.reset();
    };
    if (!a.wall.valid) {
      reject();
      continue;
    }
    if (!a.run) {
      std::set<int> first;
      for (const Move& m : a.proven[0]) first.insert(m.hold);
      std::optional<std::vector<Move>> route;
      // With the runs used up, `route` stays empty and the wall is rejected just as if the graph
      // had none.
      if (a.runs < kRunsPerRoute)
        route = a.phase == 0 ? searchRoute(a.wall, a.struck, nullptr)
                             : searchOtherRoute(a.wall, a.struck, first);
      if (!route) {
        reject();
        continue;
      }
      ++a.runs;
      a.route = *route;
      a.next = 0;
      a.state = {{0, 1, 2, 3}};
      a.run = std::make_unique<ProofRun>(a.wall, a.text);
      long budget = framesLeft_;
      ProofRun::Result r = a.run->idle(ProofRun::kSettleFrames, budget);
      frames -= framesLeft_ - budget;
      framesLeft_ = budget;
      if (r == ProofRun::Result::OutOfWork) continue;
      if (r != ProofRun::Result::Done) {
        reject();  // the wall itself fails the climber at rest
        continue;
      }
    }
    const Move move = a.route[a.next];
    long budget = framesLeft_;
    const ProofRun::Result r = a.run->play(move, budget);
    frames -= framesLeft_ - budget;
    framesLeft_ = budget;
    if (r == ProofRun::Result::OutOfWork) continue;
    const bool last = a.next + 1 == a.route.size();
    // Done on the last move means the goal was not won, so that case falls through to be struck.
    if (r == ProofRun::Result::Done && !last) {
      a.state.at[move.limb] = static_cast<uint8_t>(move.hold);
      ++a.next;
      continue;
    }
    if (r == ProofRun::Result::Cleared && last) {
      a.proven[a.phase] = a.route;
      a.clearFrames[a.phase] = a.run->frames();
      if (a.phase == 0) a.replay = a.run->replay();
      a.run.reset();
      // The second route gets its own full count of runs.
      a.runs = 0;
      // Finishing also destroys the attempt, so `a` must not be used after it.
      if (++a.phase == 2) finish(false);
      continue;
    }
    // Red, a fall, a missed hold, or a goal not won: strike the move and search again.
    a.struck.insert({a.state, move});
    // The strike holds only for the stance before the failed move; the same limb may still take
    // that hold from another. Dropping the run makes the next pass search again and climb from the
    // start in a new world.
    a.run.reset();
  }
  return proof_.has_value();
}

Proof proveDay(int32_t day) {
  DaySearch search(day);
  while (!search.advance(kDayFrames)) {
  }
  return search.proof();
}

}  // namespace handhold::daily
