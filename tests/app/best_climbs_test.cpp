// Best clears and stars: a best is never lowered, a damaged key counts as none and is replaced
// by the next clear, a best of other physics is played again or dropped, and the star lines of
// the shipped table hold from both sides.
#include "app/best_climbs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/star_times.h"
#include "engine/core/world.h"
#include "engine/platform/files.h"
#include "engine/platform/log.h"
#include "store/data_serializer.h"
#include "support/temp_dir.h"

namespace handhold {
namespace {

Climb climbOf(int level, float x) {
  Climb c;
  c.level = level;
  c.replay.screen = std::make_pair(540, 1080);
  c.replay.samples = {{0.01, {x, 100}, true}, {0.03, {x, 120}, false}};
  return c;
}

class BestClimbsTest : public ::testing::Test {
 protected:
  BestClimbsTest() {
    hh::files::setFilesDirectoryOverride(dir_.string());
    DataSerializer::TestHooks::resetInstance();
    hh::log::setEcho(false);
  }
  ~BestClimbsTest() override {
    BestClimbs::setResimulate(nullptr);
    hh::log::setEcho(true);
    DataSerializer::TestHooks::resetInstance();
    hh::files::setFilesDirectoryOverride("");
  }
  // The key as a fresh start reads it: from its file, not the cache.
  std::optional<BestClimbs::Best> readAfresh(int level) {
    DataSerializer::TestHooks::resetInstance();
    return BestClimbs::read(world_, level);
  }
  test::TempDir dir_{"best-climbs"};
  hh::World world_;
};

TEST_F(BestClimbsTest, TheBestIsKeptAndNeverLowered) {
  struct Offer {
    long steps;
    float x;  // tells the climbs apart
    long bestAfter;
    float bestX;
  };
  const Offer offers[] = {
      {500, 1, 500, 1},  // the first clear is the best
      {600, 2, 500, 1},  // slower: the best stays, with its own climb
      {499, 3, 499, 3},  // one step faster: kept
      {499, 4, 499, 3},  // as fast: the older one stays
      {498, 5, 498, 5},
  };
  for (const Offer& o : offers) {
    const auto after = BestClimbs::offer(world_, 2, o.steps, ClimbLink::encode(climbOf(2, o.x)));
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->steps, o.bestAfter) << o.steps;
    const auto stored = readAfresh(2);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->steps, o.bestAfter) << o.steps;
    EXPECT_FLOAT_EQ(ClimbLink::decode(stored->code).climb->replay.samples[0].position.x, o.bestX)
        << o.steps;
  }
  EXPECT_FALSE(readAfresh(3).has_value());  // another level's key is its own
}

TEST_F(BestClimbsTest, ADamagedKeyCountsAsNoBestAndTheNextClearReplacesIt) {
  const std::string level1 = ClimbLink::encode(climbOf(1, 7));
  const std::string level2 = ClimbLink::encode(climbOf(2, 7));
  const std::vector<std::pair<const char*, Value>> stored = {
      {"an_int_in_its_place", Value(int32_t{300})},
      {"no_space", Value(std::string("300"))},
      {"no_time", Value(" " + level1)},
      {"time_0", Value("0 " + level1)},
      {"negative_time", Value("-5 " + level1)},
      {"more_than_a_day", Value("4320001 " + level1)},
      {"not_a_code", Value(std::string("300 not-a-code"))},
      {"a_code_cut_short", Value("300 " + level1.substr(0, level1.size() - 3))},
      {"another_levels_climb", Value("300 " + level2)},
  };
  for (const auto& [name, value] : stored) {
    DataSerializer::SetData(BestClimbs::key(1), value, true);
    EXPECT_FALSE(readAfresh(1).has_value()) << name;
    const auto after = BestClimbs::offer(world_, 1, 900, level1);
    ASSERT_TRUE(after.has_value()) << name;
    EXPECT_EQ(readAfresh(1)->steps, 900) << name;
  }
  // Bytes that are no key file at all.
  const std::string file = DataSerializer::GetFilePath(BestClimbs::key(1));
  std::ofstream(file, std::ios::binary | std::ios::trunc) << "\x07garbage";
  EXPECT_FALSE(readAfresh(1).has_value());
  EXPECT_EQ(BestClimbs::offer(world_, 1, 950, level1)->steps, 950);
  EXPECT_EQ(readAfresh(1)->steps, 950);
}

TEST_F(BestClimbsTest, ABestOfOtherPhysicsIsPlayedAgainOrDropped) {
  struct Case {
    const char* name;
    std::optional<long> playedAgain;
    std::optional<long> expected;
  };
  const Case cases[] = {{"still_clears", 812, 812}, {"no_longer_clears", std::nullopt, {}}};
  for (const Case& c : cases) {
    static std::optional<long> answer;
    static int calls;
    answer = c.playedAgain;
    calls = 0;
    BestClimbs::setResimulate([](const Climb&) {
      ++calls;
      return answer;
    });
    const std::string old = ClimbLink::encode(climbOf(4, 9), ClimbLink::physicsVersion() + 1);
    DataSerializer::SetData(BestClimbs::key(4), "800 " + old, true);
    const auto best = readAfresh(4);
    EXPECT_EQ(calls, 1) << c.name;
    EXPECT_EQ(best ? std::optional<long>(best->steps) : std::nullopt, c.expected) << c.name;
    // Once played again it is of this physics: the next read plays nothing.
    calls = 0;
    const auto next = readAfresh(4);
    EXPECT_EQ(calls, 0) << c.name;
    EXPECT_EQ(next ? std::optional<long>(next->steps) : std::nullopt, c.expected) << c.name;
    if (next) {
      EXPECT_EQ(ClimbLink::physicsOf(next->code), ClimbLink::physicsVersion());
    }
    if (!c.expected) {
      EXPECT_FALSE(DataSerializer::ExistsData(BestClimbs::key(4))) << c.name;
    }
  }
}

TEST(StarTimes, TheShippedLinesHoldFromBothSides) {
  struct Case {
    int level;
    long steps;
    int stars;
  };
  const Case cases[] = {
      {1, 400, 3},  {1, 401, 2},  {1, 750, 2},  {1, 751, 1},  {2, 1150, 3},
      {2, 1151, 2}, {2, 2000, 2}, {2, 2001, 1}, {3, 800, 3},  {3, 801, 2},
      {3, 1500, 2}, {3, 1501, 1}, {4, 1450, 3}, {4, 1451, 2}, {4, 2500, 2},
      {4, 2501, 1}, {5, 1075, 3}, {5, 1076, 2}, {5, 1900, 2}, {5, 1901, 1},
  };
  for (const Case& c : cases) {
    const auto lines = StarTimes::forLevel(c.level);
    ASSERT_TRUE(lines.has_value()) << c.level;
    EXPECT_EQ(StarTimes::stars(c.steps, *lines), c.stars) << c.level << " " << c.steps;
  }
  EXPECT_FALSE(StarTimes::forLevel(6).has_value());
}

TEST(StarTimes, ABadTableLineIsAnErrorNamingIt) {
  const char* bad[] = {
      "1 8.00\n",                      // one line missing
      "1 8 15.00\n",                   // no decimals
      "1 8.01 15.00\n",                // not a whole step
      "1 15.00 8.00\n",                // lines the wrong way round
      "0 8.00 15.00\n",                // no level 0
      "1 8.00 15.00 x\n",              // more after the lines
      "1 8.00 15.00\n1 9.00 16.00\n",  // a level twice
  };
  for (const char* text : bad) {
    std::string error;
    EXPECT_TRUE(StarTimes::parse(text, error).empty()) << text;
    EXPECT_NE(error.find("line "), std::string::npos) << text;
  }
  std::string error;
  const auto good = StarTimes::parse("# a comment\n\n2 23.00 40.00\n", error);
  EXPECT_EQ(error, "");
  ASSERT_EQ(good.count(2), 1u);
  EXPECT_EQ(good.at(2).threeStars, 1150);
  EXPECT_EQ(good.at(2).twoStars, 2000);
  // Fields between any blanks, and a file with Windows line ends.
  const auto blanks = StarTimes::parse(" 3\t9.00  20.00\r\n4 1.00 2.00", error);
  EXPECT_EQ(error, "");
  ASSERT_EQ(blanks.size(), 2u);
  EXPECT_EQ(blanks.at(3).threeStars, 450);
  EXPECT_EQ(blanks.at(3).twoStars, 1000);
  EXPECT_EQ(blanks.at(4).twoStars, 100);
}

}  // namespace
}  // namespace handhold

namespace handhold {
namespace {

Climb jumpClimb(uint64_t seed) {
  Climb c;
  c.mode = Climb::Mode::Jump;
  c.seed = seed;
  c.replay.screen = std::make_pair(540, 1080);
  c.replay.samples = {{1.0083, {270, 640}, true}, {1.2, {300, 600}, false}};
  return c;
}

class JumpBestClimbTest : public BestClimbsTest {
 protected:
  ~JumpBestClimbTest() override { JumpBestClimb::setResimulate(nullptr); }
  std::optional<JumpBestClimb::Best> readAfresh() {
    DataSerializer::TestHooks::resetInstance();
    return JumpBestClimb::read(world_);
  }
};

TEST_F(JumpBestClimbTest, TheHighestRunIsKeptWithItsWallAndNeverLowered) {
  struct Offer {
    long millimetres;
    uint64_t seed;  // tells the runs apart
    long bestAfter;
    uint64_t bestSeed;
  };
  const Offer offers[] = {
      {4687, 11, 4687, 11},    // the first run is the best
      {4686, 12, 4687, 11},    // a millimetre lower: the best stays, with its own wall
      {4687, 13, 4687, 11},    // as high: the older one stays
      {4688, 14, 4688, 14},    // a millimetre higher: kept
      {23889, 15, 23889, 15},  // the top
  };
  for (const Offer& o : offers) {
    const auto after =
        JumpBestClimb::offer(world_, o.millimetres, ClimbLink::encode(jumpClimb(o.seed)));
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->millimetres, o.bestAfter) << o.millimetres;
    const auto stored = readAfresh();
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->millimetres, o.bestAfter) << o.millimetres;
    EXPECT_EQ(ClimbLink::decode(stored->code).climb->seed, o.bestSeed) << o.millimetres;
  }
  // The height beside it is a key of its own.
  EXPECT_FALSE(DataSerializer::ExistsData("JumpBestHeight"));
}

TEST_F(JumpBestClimbTest, ADamagedKeyCountsAsNoBestAndTheNextRunReplacesIt) {
  const std::string jump = ClimbLink::encode(jumpClimb(3));
  const std::string grip = ClimbLink::encode(climbOf(2, 7));
  const std::vector<std::pair<const char*, Value>> stored = {
      {"a_float_in_its_place", Value(12.5f)},
      {"no_space", Value(std::string("4687"))},
      {"no_height", Value(" " + jump)},
      {"height_0", Value("0 " + jump)},
      {"negative_height", Value("-5 " + jump)},
      {"more_than_a_kilometre", Value("1000001 " + jump)},
      {"not_a_code", Value(std::string("4687 not-a-code"))},
      {"a_code_cut_short", Value("4687 " + jump.substr(0, jump.size() - 3))},
      {"a_grip_climb", Value("4687 " + grip)},
  };
  for (const auto& [name, value] : stored) {
    DataSerializer::SetData(JumpBestClimb::DataKey, value, true);
    EXPECT_FALSE(readAfresh().has_value()) << name;
    ASSERT_TRUE(JumpBestClimb::offer(world_, 900, jump).has_value()) << name;
    EXPECT_EQ(readAfresh()->millimetres, 900) << name;
  }
  // The most a key holds, and one more.
  DataSerializer::SetData(JumpBestClimb::DataKey, "1000000 " + jump, true);
  EXPECT_EQ(readAfresh()->millimetres, 1000000);
}

TEST_F(JumpBestClimbTest, ABestOfOtherPhysicsIsPlayedAgainToItsNewHeight) {
  static int calls;
  calls = 0;
  JumpBestClimb::setResimulate([](const Climb& c) -> std::optional<long> {
    ++calls;
    return c.seed == 5 ? std::optional<long>(4100) : std::nullopt;
  });
  const std::string old = ClimbLink::encode(jumpClimb(5), ClimbLink::physicsVersion() + 1);
  DataSerializer::SetData(JumpBestClimb::DataKey, "4687 " + old, true);
  const auto best = readAfresh();
  ASSERT_TRUE(best.has_value());
  EXPECT_EQ(best->millimetres, 4100);
  EXPECT_EQ(calls, 1);
  calls = 0;
  EXPECT_EQ(readAfresh()->millimetres, 4100);
  EXPECT_EQ(calls, 0) << "once played again it is of this physics";
  const std::string lost = ClimbLink::encode(jumpClimb(6), ClimbLink::physicsVersion() + 1);
  DataSerializer::SetData(JumpBestClimb::DataKey, "4687 " + lost, true);
  EXPECT_FALSE(readAfresh().has_value());
  EXPECT_FALSE(DataSerializer::ExistsData(JumpBestClimb::DataKey));
}

// Heights count whole millimetres, rounded down, as the badge counts tenths of a metre.
TEST(JumpBestClimbHeight, MillimetresRoundDown) {
  struct Case {
    float metres;
    long millimetres;
  } cases[] = {{0, 0},
               {-1, 0},
               {0.0009f, 0},
               {0.0011f, 1},
               {4.68713236f, 4687},
               {23.889185f, 23889},
               {999.9995f, 999999},
               {2000, 1000000}};
  for (const Case& c : cases)
    EXPECT_EQ(JumpBestClimb::millimetres(c.metres), c.millimetres) << c.metres;
}

}  // namespace
}  // namespace handhold
