// The day's bests in the store: kept for the 30 days up to today and tomorrow, each edge from
// both sides; older days dropped at a write; never slower; a damaged key or line is no best.
#include "daily/day_bests.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/platform/log.h"
#include "store/data_serializer.h"
#include "support/game_world.h"

namespace handhold::daily {
namespace {

Climb dayClimb(int32_t day) {
  Climb c;
  c.mode = Climb::Mode::Day;
  c.seed = DayBests::seedOf(day);
  c.replay.screen = std::make_pair(540, 1080);
  c.replay.samples = {{0.01, {10, 10}, true}, {0.03, {10, 10}, false}};
  return c;
}

std::string dayCode(int32_t day) {
  return ClimbLink::encode(dayClimb(day));
}

class DayBestsTest : public ::testing::Test {
 protected:
  DayBestsTest() : files_("day-bests") { hh::log::setEcho(false); }
  ~DayBestsTest() override { hh::log::setEcho(true); }
  handhold::test::TestFilesDirectory files_;
  hh::World world_;
};

// Today is 2027-01-05 (day 1100).
TEST_F(DayBestsTest, KeepsTheThirtyDaysUpToTodayAndTomorrow) {
  struct Case {
    int32_t day;
    bool kept;
  };
  const Case cases[] = {{1069, false}, {1070, false}, {1071, true},  {1072, true},
                        {1100, true},  {1101, true},  {1102, false}, {1103, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.day);
    const auto after = DayBests::offer(world_, c.day, 1100, {900, 2, dayCode(c.day)});
    EXPECT_EQ(after.has_value(), c.kept);
    EXPECT_EQ(DayBests::read(c.day, 1100).has_value(), c.kept);
  }
  EXPECT_EQ(DayBests::read(1100).size(), 4u);
  // A day later the first of them has aged out; it goes at the next write.
  EXPECT_FALSE(DayBests::read(1071, 1101).has_value());
  DayBests::offer(world_, 1101, 1101, {800, 3, dayCode(1101)});
  const std::string stored = DataSerializer::GetData<std::string>(DayBests::kKey);
  EXPECT_EQ(stored.find("2026-12-07"), std::string::npos) << stored;
  EXPECT_NE(stored.find("2026-12-08 900 2 "), std::string::npos) << stored;
  EXPECT_NE(stored.find("2027-01-06 800 3 "), std::string::npos) << stored;
}

TEST_F(DayBestsTest, AClearKeepsOnlyWhatBeatsTheDaysBest) {
  struct Case {
    long steps;
    int stars;
    long bestAfter;
    int starsAfter;
  };
  const Case cases[] = {{700, 2, 700, 2}, {701, 1, 700, 2}, {700, 1, 700, 2}, {699, 3, 699, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    const auto after = DayBests::offer(world_, 1100, 1100, {c.steps, c.stars, dayCode(1100)});
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->steps, c.bestAfter);
    EXPECT_EQ(after->stars, c.starsAfter);
    DataSerializer::TestHooks::resetInstance();
    EXPECT_EQ(DayBests::read(1100, 1100)->steps, c.bestAfter);
  }
  // Another day's best is of its own.
  DayBests::offer(world_, 1099, 1100, {2000, 1, dayCode(1099)});
  EXPECT_EQ(DayBests::read(1099, 1100)->steps, 2000);
  EXPECT_EQ(DayBests::read(1100, 1100)->steps, 699);
}

// Each stored text holds one bad line beside a good one for 2027-01-04: the bad one counts as
// no best, the good one stays, nothing throws; a clear then replaces the bad day's.
TEST_F(DayBestsTest, ADamagedLineIsNoBest) {
  const std::string good = "2027-01-04 800 2 " + dayCode(1099) + "\n";
  const std::string code = dayCode(1100);
  const std::string bad[] = {
      "2027-01-05 0 2 " + code,                               // no steps
      "2027-01-05 -5 2 " + code,                              // steps below one
      "2027-01-05 4320001 2 " + code,                         // past a day of steps
      "2027-01-05 800 0 " + code,                             // stars 0
      "2027-01-05 800 4 " + code,                             // stars 4
      "2027-01-05 800 2 " + dayCode(1098),                    // another day's climb
      "2027-01-05 800 2 " + code.substr(0, code.size() - 2),  // a cut code
      "2027-02-30 800 2 " + code,                             // no date
      "2027-01-05 800 2",                                     // no code
      "2027-01-05 800 2 " + ClimbLink::encode(Climb{}),       // a grip climb's
      "garbage",
  };
  for (const std::string& line : bad) {
    SCOPED_TRACE(line.substr(0, 40));
    DataSerializer::SetData(DayBests::kKey, good + line + "\n", true);
    EXPECT_FALSE(DayBests::read(1100, 1100).has_value());
    EXPECT_EQ(DayBests::read(1099, 1100)->steps, 800);
    const auto after = DayBests::offer(world_, 1100, 1100, {900, 1, code});
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->steps, 900);
    EXPECT_EQ(DayBests::read(1099, 1100)->steps, 800);
  }
}

// A best of a day's wall as the first generator drew it cannot replay on today's wall: it is
// no best, dropped at the next write like an aged day, and no damage is logged for it.
TEST_F(DayBestsTest, ABestOnAnotherGeneratorsWallIsDroppedAsAged) {
  Climb old = dayClimb(1100);
  old.seed = 1100;
  const std::string line = "2027-01-05 800 2 " + ClimbLink::encode(old) + "\n";
  DataSerializer::SetData(DayBests::kKey, line, true);
  hh::log::clear();
  EXPECT_FALSE(DayBests::read(1100, 1100).has_value());
  EXPECT_EQ(hh::log::errorCount(), 0);
  DataSerializer::SetData(DayBests::kKey, line + "garbage\n", true);
  EXPECT_FALSE(DayBests::read(1100, 1100).has_value());
  EXPECT_EQ(hh::log::errorCount(), 1);
  ASSERT_TRUE(DayBests::offer(world_, 1099, 1100, {900, 1, dayCode(1099)}).has_value());
  EXPECT_EQ(DataSerializer::GetData<std::string>(DayBests::kKey),
            "2027-01-04 900 1 " + dayCode(1099) + "\n");
}

// A line's time is 1 to 4,320,000 steps (a day of them) and its stars 1 to 3.
TEST_F(DayBestsTest, ALinesTimeAndStarsFromBothSidesOfTheirBounds) {
  struct Case {
    const char* steps;
    const char* stars;
    bool kept;
  };
  const Case cases[] = {{"0", "2", false},       {"1", "2", true},    {"4320000", "2", true},
                        {"4320001", "2", false}, {"800", "0", false}, {"800", "1", true},
                        {"800", "3", true},      {"800", "4", false}, {"800x", "2", false},
                        {"800", "2x", false},    {"+800", "2", false}};
  const std::string code = dayCode(1100);
  for (const Case& c : cases) {
    const std::string line =
        std::string("2027-01-05 ") + c.steps + " " + c.stars + " " + code + "\n";
    EXPECT_EQ(DayBests::parse(line, 1100).count(1100), c.kept ? 1u : 0u)
        << c.steps << " " << c.stars;
  }
}

// A key of another type, or a file that no longer decodes: no best, and the next clear is kept.
TEST_F(DayBestsTest, ADamagedKeyIsNoBest) {
  DataSerializer::SetData(DayBests::kKey, int32_t{5}, true);
  EXPECT_TRUE(DayBests::read(1100).empty());
  EXPECT_EQ(DayBests::offer(world_, 1100, 1100, {900, 1, dayCode(1100)})->steps, 900);

  const std::string file = DataSerializer::GetFilePath(DayBests::kKey);
  DataSerializer::TestHooks::resetInstance();
  std::ofstream(file, std::ios::binary | std::ios::trunc) << "\x01\x02not a stored value";
  EXPECT_TRUE(DayBests::read(1100).empty());
  EXPECT_EQ(DayBests::offer(world_, 1100, 1100, {950, 1, dayCode(1100)})->steps, 950);
  DataSerializer::TestHooks::resetInstance();
  EXPECT_EQ(DayBests::read(1100, 1100)->steps, 950);
}

// The seed holds the day in its low 32 bits and the generator's version (1) above them.
TEST(DayOfAClimb, OnlyADaysClimbOnThisGeneratorsWallsWithinItsYearsHasADay) {
  constexpr uint64_t kVersion1 = uint64_t{1} << 32;
  struct Case {
    Climb::Mode mode;
    int level;
    uint64_t seed;
    std::optional<int32_t> day;
    bool otherWalls;
  };
  const Case cases[] = {{Climb::Mode::Day, 0, kVersion1 + 0, 0, false},
                        {Climb::Mode::Day, 0, kVersion1 + 1100, 1100, false},
                        {Climb::Mode::Day, 0, kVersion1 + 73000, 73000, false},
                        {Climb::Mode::Day, 0, kVersion1 + 73001, std::nullopt, false},
                        {Climb::Mode::Day, 0, 1100, std::nullopt, true},  // the first generator's
                        {Climb::Mode::Day, 0, 2 * kVersion1 + 1100, std::nullopt, true},
                        {Climb::Mode::Day, 1, kVersion1 + 1100, std::nullopt, false},
                        {Climb::Mode::Grip, 3, 0, std::nullopt, false},
                        {Climb::Mode::Jump, 0, 1100, std::nullopt, false}};
  for (const Case& c : cases) {
    Climb climb;
    climb.mode = c.mode;
    climb.level = c.level;
    climb.seed = c.seed;
    EXPECT_EQ(DayBests::dayOf(climb), c.day) << c.seed;
    EXPECT_EQ(DayBests::ofOtherWalls(climb), c.otherWalls) << c.seed;
  }
  EXPECT_EQ(DayBests::seedOf(1100), kVersion1 + 1100);
}

}  // namespace
}  // namespace handhold::daily
