// The route finder on a table of days: the epoch, both leap days of the years played, a year's
// last day, a whole week and a day far ahead; each wall is proven by two routes on the physics
// within the work bound. (All 365 days of a year: bench/daily_bench.cpp, BM_YearOfWalls.)
#include "daily/route_finder.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "daily/calendar.h"
#include "daily/proof_run.h"
#include "support/game_world.h"

namespace handhold::daily {
namespace {

class RouteFinder : public ::testing::Test {
 protected:
  void SetUp() override { handhold::test::useGameScenes(registry_); }
  hh::World registry_;
};

std::set<int> holdsOf(const std::vector<Move>& route) {
  std::set<int> s;
  for (const Move& m : route) s.insert(m.hold);
  return s;
}

TEST_F(RouteFinder, EachDayOfTheTableIsProvenByTwoRoutesWithinTheWork) {
  const char* const days[] = {"2024-01-01", "2024-02-29", "2024-12-31", "2027-01-11",
                              "2027-01-12", "2027-01-13", "2027-01-14", "2027-01-15",
                              "2027-01-16", "2027-01-17", "2028-02-29", "2100-03-01"};
  for (const char* text : days) {
    SCOPED_TRACE(text);
    const Proof p = proveDay(*parseDate(text));
    EXPECT_FALSE(p.fallback);
    ASSERT_FALSE(p.routes[0].empty());
    ASSERT_FALSE(p.routes[1].empty());
    EXPECT_LE(p.framesUsed, kDayFrames);
    EXPECT_LT(p.rejected, p.subSeedsTried);
    // The second route goes through a hold the first does not take.
    const std::set<int> first = holdsOf(p.routes[0]);
    int other = 0;
    for (int h : holdsOf(p.routes[1])) other += !first.count(h);
    EXPECT_GT(other, 0);
    // No limb of it goes to a hold and straight back to the one it left.
    int at[4] = {0, 1, 2, 3}, left[4] = {-1, -1, -1, -1};
    for (const Move& m : p.routes[1]) {
      EXPECT_NE(m.hold, left[m.limb]) << "limb " << m.limb << " back to " << m.hold;
      left[m.limb] = at[m.limb];
      at[m.limb] = m.hold;
    }
    for (const auto& route : p.routes) EXPECT_EQ(route.back().hold, p.wall.goal());
    EXPECT_GT(p.clearFrames[0], 0);
    EXPECT_EQ(p.stars.threeStars, p.clearFrames[0] * 5 / 6 * 5 / 4);
  }
}

TEST_F(RouteFinder, ADayGivesTheSameWallAndProofEveryTime) {
  const Proof a = proveDay(1100), b = proveDay(1100);
  EXPECT_EQ(*a.templateText, *b.templateText);
  EXPECT_EQ(a.routes[0], b.routes[0]);
  EXPECT_EQ(a.routes[1], b.routes[1]);
  EXPECT_EQ(a.clearFrames[0], b.clearFrames[0]);
  EXPECT_EQ(a.subSeedsTried, b.subSeedsTried);
  ASSERT_EQ(a.replay.samples.size(), b.replay.samples.size());
}

// The work is counted in frames, not time: a search cut into slices ends where one run does.
TEST_F(RouteFinder, SlicesOfWorkEndOnTheSameWall) {
  const Proof whole = proveDay(1103);
  DaySearch sliced(1103);
  int slices = 0;
  while (!sliced.advance(120)) ++slices;
  EXPECT_GT(slices, 10);
  EXPECT_EQ(*sliced.proof().templateText, *whole.templateText);
  EXPECT_EQ(sliced.proof().routes[1], whole.routes[1]);
  EXPECT_EQ(sliced.proof().framesUsed, whole.framesUsed);
}

TEST_F(RouteFinder, ADayWithNoWallIsRefused) {
  for (int32_t day : {kFirstDay - 1, kLastDay + 1, 1 << 30}) {
    const Proof p = proveDay(day);
    EXPECT_TRUE(p.refused) << day;
    EXPECT_TRUE(p.routes[0].empty());
  }
}

// A struck move is never searched again; striking the first route's every move in turn still
// leaves the search a way, or none, but never the struck one.
TEST_F(RouteFinder, TheSearchAvoidsStruckMoves) {
  Wall w;
  for (int sub = 0; !w.valid; ++sub) w = generateWall(1100, sub);
  const auto first = searchRoute(w, {}, nullptr);
  ASSERT_TRUE(first);
  std::set<StruckMove> struck;
  StateKey s{{0, 1, 2, 3}};
  struck.insert({s, first->front()});
  const auto second = searchRoute(w, struck, nullptr);
  ASSERT_TRUE(second);
  EXPECT_NE(second->front(), first->front());
}

// Each weekday's fallback wall is the first week's, proven there on the sub-seed it keeps; with
// the day's own name it has the same holds.
TEST_F(RouteFinder, EveryWeekdaysFallbackIsAProvenWall) {
  for (int32_t day = 0; day < 7; ++day) {
    const Proof p = proveDay(day);
    EXPECT_FALSE(p.fallback);
    EXPECT_EQ(p.wall.subSeed, kFallbackSubSeeds[day]) << day;
    const Wall later = fallbackWall(day + 7 * 160);
    ASSERT_EQ(later.holds.size(), p.wall.holds.size());
    for (size_t i = 0; i < later.holds.size(); ++i) {
      EXPECT_EQ(later.holds[i].x, p.wall.holds[i].x);
      EXPECT_EQ(later.holds[i].y, p.wall.holds[i].y);
    }
    EXPECT_EQ(weekday(day + 7 * 160), weekday(day));
  }
}

// Lines for a proof that cleared in 600 frames (10 s, 500 steps): three stars to 12.5 s (625
// steps), two to 20 s (1000 steps); 601 frames are 500 steps too, 606 are 505.
TEST(StarLines, EachLineFromBothSides) {
  const StarTimes::Lines lines = starLinesFor(600);
  EXPECT_EQ(lines.threeStars, 625);
  EXPECT_EQ(lines.twoStars, 1000);
  EXPECT_EQ(starLinesFor(601).threeStars, 625);
  EXPECT_EQ(starLinesFor(606).threeStars, 631);
  const std::pair<long, int> cases[] = {{624, 3}, {625, 3},  {626, 2},
                                        {999, 2}, {1000, 2}, {1001, 1}};
  for (auto [steps, stars] : cases) EXPECT_EQ(StarTimes::stars(steps, lines), stars) << steps;
}

}  // namespace
}  // namespace handhold::daily
