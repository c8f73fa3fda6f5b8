// The generator: the same bytes for a day every time, holds a limb's catch reach apart (by the
// rule, and by the game's own surface distance on the built wall), a start under the climber,
// and goals and routes that rise over the week.
#include "daily/wall.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>

#include "daily/calendar.h"
#include "daily/proof_run.h"
#include "engine/assets/loader.h"
#include "engine/core/world.h"
#include "grip_play/constants.h"
#include "grip_play/grip.h"
#include "support/game_world.h"

namespace handhold::daily {
namespace {

Hold crimpAt(int32_t x, int32_t y) {
  return {"h", x, y, Shape::Crimp, 0, 0, HoldKind::Route};
}

// Two flat crimps (220 by 140 mm): apart only once their boxes are more than 210 mm apart.
TEST(HoldSpacing, TwoHoldsStandApartJustPastTwiceTheCatchReach) {
  struct Case {
    int32_t x, y;
    bool apart;
  };
  const Case cases[] = {
      {429, 0, false},   {431, 0, true},    // side by side: 220 + 209, 220 + 211
      {0, 349, false},   {0, 351, true},    // one over the other: 140 + 209, 140 + 211
      {368, 288, false}, {370, 289, true},  // corner to corner, 148 by 148 and 150 by 149
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(standApart(crimpAt(0, 0), crimpAt(c.x, c.y)), c.apart);
    EXPECT_EQ(standApart(crimpAt(c.x, c.y), crimpAt(0, 0)), c.apart);
  }
}

TEST(HoldSpacing, ALeaningHoldTakesMoreRoom) {
  Hold flat = crimpAt(431, 0), leaning = crimpAt(431, 0);
  leaning.roll = 3;
  EXPECT_TRUE(standApart(crimpAt(0, 0), flat));
  EXPECT_FALSE(standApart(crimpAt(0, 0), leaning));
}

const int32_t kSampleDays[] = {0, 59, 365, 1100, 1101, 1102, 1103, 1104, 1105, 1106, 1520, 27818};

TEST(Generator, ADayGivesTheSameBytesEveryTime) {
  for (int32_t day : kSampleDays) {
    EXPECT_EQ(templateJson(generateWall(day, 0)), templateJson(generateWall(day, 0))) << day;
    EXPECT_NE(templateJson(generateWall(day, 0)), templateJson(generateWall(day, 1))) << day;
  }
  EXPECT_NE(templateJson(generateWall(1100, 0)), templateJson(generateWall(1101, 0)));
}

TEST(Generator, EveryTwoHoldsStandApartAndTheStartSitsUnderTheClimber) {
  for (int32_t day : kSampleDays)
    for (int sub = 0; sub < 3; ++sub) {
      const Wall w = generateWall(day, sub);
      if (!w.valid) continue;
      SCOPED_TRACE(::testing::Message() << day << "/" << sub);
      for (size_t i = 0; i < w.holds.size(); ++i)
        for (size_t j = i + 1; j < w.holds.size(); ++j)
          EXPECT_TRUE(standApart(w.holds[i], w.holds[j]))
              << w.holds[i].name << " " << w.holds[j].name;
      for (int limb = 0; limb < 4; ++limb) {
        const Hold& s = w.holds[w.startOf(limb)];
        EXPECT_EQ(s.kind, HoldKind::Start);
        EXPECT_LE(std::abs(s.x - kRestAt[limb][0]), 60);
        EXPECT_LE(std::abs(s.y - kRestAt[limb][1]), 10);
      }
      EXPECT_GE(w.goal(), 0);
    }
}

// On the wall as the game builds it, no spot a limb can be let go at is within the catch reach
// of two holds' visible surfaces.
TEST(Generator, NoSpotOnTheBuiltWallTouchesTwoHolds) {
  hh::World registry;
  handhold::test::useGameScenes(registry);
  for (int32_t day : {1100, 1105}) {
    Wall wall;
    for (int sub = 0; !wall.valid; ++sub) wall = generateWall(day, sub);
    ProofRun run(wall, std::make_shared<const std::string>(templateJson(wall)));
    const std::vector<Block*> blocks = run.world().findAll<Block>();
    ASSERT_EQ(blocks.size(), wall.holds.size());
    int crowded = 0, touched = 0;
    for (float x = -1.3f; x <= 1.3f; x += 0.01f)
      for (float y = -1.2f; y <= 4.5f; y += 0.01f) {
        int near = 0;
        for (const Block* b : blocks)
          near += b->surfaceDistance({x, y, 0}) <= Constants::catchReach ? 1 : 0;
        crowded += near > 1;
        touched += near == 1;
      }
    EXPECT_EQ(crowded, 0) << day;
    EXPECT_GT(touched, 1000) << day;  // the sweep did cover the holds
  }
}

// The drawn route's length, millimetres: each limb's way from hold to hold, summed.
int64_t drawnLength(const Wall& w) {
  int at[4] = {0, 1, 2, 3};
  double length = 0;
  for (const Move& m : w.drawnRoute) {
    const Hold &from = w.holds[at[m.limb]], &to = w.holds[m.hold];
    length += std::hypot(double(to.x - from.x), double(to.y - from.y));
    at[m.limb] = m.hold;
  }
  return static_cast<int64_t>(length);
}

// Monday's wall is the lowest and shortest, Sunday's the highest and longest: the route's way
// grows every day, its moves from Monday to Friday (the weekend's are as many, and longer).
TEST(Generator, GoalsAndRoutesRiseFromMondayToSunday) {
  int32_t lastGoal = -100000;
  int64_t lastLength = 0;
  size_t lastMoves = 0, mondayMoves = 0;
  for (int32_t day = 1106; day <= 1112; ++day) {  // 2027-01-11, a Monday, to the Sunday
    SCOPED_TRACE(dateText(day));
    Wall w;
    for (int sub = 0; !w.valid; ++sub) w = generateWall(day, sub);
    const int32_t goalY = w.holds[w.goal()].y;
    EXPECT_GT(goalY, lastGoal);
    EXPECT_GT(drawnLength(w), lastLength);
    EXPECT_GE(w.drawnRoute.size(), lastMoves);
    lastGoal = goalY;
    lastLength = drawnLength(w);
    lastMoves = w.drawnRoute.size();
    if (day == 1106) mondayMoves = lastMoves;
  }
  EXPECT_GE(lastMoves, 2 * mondayMoves);
}

TEST(Generator, TheTemplateLoadsAsALevelThatAdvancesNoLevelKey) {
  Wall w;
  for (int sub = 0; !w.valid; ++sub) w = generateWall(1100, sub);
  auto tmpl = hh::assets::parseTemplate(templateJson(w), "day");
  hh::World world;
  handhold::test::useGameScenes(world);
  hh::SceneObject& root = hh::assets::instantiate(world, *tmpl);
  EXPECT_EQ(root.name(), "5 Jan");
  EXPECT_EQ(world.findWithTag("InitBlock").size(), 4u);
  int goals = 0;
  for (const Block* b : world.findAll<Block>()) goals += b->isGoal;
  EXPECT_EQ(goals, 1);
  EXPECT_NE(world.findObject("GoalFlag"), nullptr);
}

TEST(Generator, NoWallBeforeTheFirstDayOrPastTheLast) {
  EXPECT_FALSE(generateWall(kFirstDay - 1, 0).valid);
  EXPECT_FALSE(generateWall(kLastDay + 1, 0).valid);
  EXPECT_TRUE(generateWall(kFirstDay, 0).valid || generateWall(kFirstDay, 1).valid);
}

}  // namespace
}  // namespace handhold::daily
