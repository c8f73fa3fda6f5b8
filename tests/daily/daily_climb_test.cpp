// The day's climb in the game: the set-up line shows while the proof runs, then the grip scene
// stands around the proven wall; its clear leaves every level key as it was.
#include "daily/daily_climb.h"

#include <gtest/gtest.h>

#include "app/scene_loader.h"
#include "daily/calendar.h"
#include "daily/day_calendar.h"
#include "engine/ui/ui.h"
#include "grip_play/game_controller1.h"
#include "store/data_serializer.h"
#include "support/game_world.h"

namespace handhold::daily {
namespace {

// Runs the day's climb scene inside an in-process world, one pointer frame at a time, and checks
// what the player would see. Each test makes its files directory first, then pins the day with
// setTodayOverride or the today option, registers the game scenes and loads one. The override
// outlives a test's world, so each test ends by clearing it. Frames have to be run after a load or
// a tap, since the wall becomes ready only over later frames.
bool showsText(hh::World& w, const std::string& text) {
  for (const hh::Text* t : w.findAll<hh::Text>())
    if (t->text() == text && t->object().activeInHierarchy()) return true;
  return false;
}

TEST(DailyClimb, SetsUpThenPlaysTheProvenWallAndAdvancesNoLevelKey) {
  const handhold::test::TestFilesDirectory files("daily");
  // The two keys get different values, 3 and 4, so an advance of either or a copy of one over the
  // other would show at the end.
  DataSerializer::SetData(SceneLoader::DataKey::CurrentLevel, int32_t{3}, true);
  DataSerializer::SetData(SceneLoader::DataKey::PlayLevel, int32_t{4}, true);
  setTodayOverride(1101);  // 2027-01-06, proven by no earlier test of this run
  hh::World w;
  handhold::test::useGameScenes(w);
  w.loadSceneNow(DailyClimb::sceneName);
  handhold::test::pointerFrame(w, {0, 0}, false, false, false);
  EXPECT_TRUE(showsText(w, "Setting up today's climb\u2026"));
  // Checked before the loop below, while the wall is still being set up: no controller may exist
  // yet.
  EXPECT_EQ(w.findFirst<GameController1>(), nullptr);
  // Starts at 1 for the frame already run above; the limit of 400 ends the loop if the wall never
  // becomes ready.
  int frames = 1;
  while (!w.findFirst<DailyClimb>()->ready() && frames < 400) {
    handhold::test::pointerFrame(w, {0, 0}, false, false, false);
    ++frames;
  }
  EXPECT_GT(frames, 2);  // the search took slices of several frames
  for (int i = 0; i < 3; ++i) handhold::test::pointerFrame(w, {0, 0}, false, false, false);
  EXPECT_FALSE(showsText(w, "Setting up today's climb\u2026"));
  GameController1* c = w.findFirst<GameController1>();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->templateName(), "6 Jan");
  // Clears the level directly, without climbing, as only the effect on the stored keys matters
  // here.
  c->levelClear();
  EXPECT_TRUE(c->isCleared);
  EXPECT_EQ(SceneLoader::storedLevelKey(SceneLoader::DataKey::CurrentLevel), 3);
  EXPECT_EQ(SceneLoader::storedLevelKey(SceneLoader::DataKey::PlayLevel), 4);
  setTodayOverride(std::nullopt);
}

// The title's third button opens the day's climb behind the fade.
TEST(DailyClimb, TheTitlesButtonOpensIt) {
  const handhold::test::TestFilesDirectory files("daily-title");
  setTodayOverride(1100);
  hh::World w;
  handhold::test::useGameScenes(w);
  w.loadSceneNow("Title");
  handhold::test::pointerFrame(w, {0, 0}, false, false, false);
  hh::SceneObject* button = w.findObject("Today's climbButton");
  ASSERT_NE(button, nullptr);
  const hh::Vec3 c = button->getComponent<hh::RectTransform>()->position();
  // A tap takes two frames at the same point: pressed in the first, released in the second.
  handhold::test::pointerFrame(w, {c.x, c.y}, true, true, false);
  handhold::test::pointerFrame(w, {c.x, c.y}, false, false, true);
  // Leaves 60 frames for the fade, the scene change and the wall, all of which are checked below.
  for (int i = 0; i < 60; ++i) handhold::test::pointerFrame(w, {0, 0}, false, false, false);
  EXPECT_EQ(w.scenes().activeName(), "DailyPlay");
  ASSERT_NE(w.findFirst<DailyClimb>(), nullptr);
  EXPECT_TRUE(w.findFirst<DailyClimb>()->ready());
  setTodayOverride(std::nullopt);
}

// ASSERT_NE leaves only this helper, so a missing object is reported by name and the calling test
// runs on.
void tapObject(hh::World& w, const std::string& name) {
  hh::SceneObject* o = w.findObject(name);
  ASSERT_NE(o, nullptr) << name;
  const hh::Vec3 c = o->getComponent<hh::RectTransform>()->position();
  handhold::test::pointerFrame(w, {c.x, c.y}, true, true, false);
  handhold::test::pointerFrame(w, {c.x, c.y}, false, false, true);
}

void runUntilReady(hh::World& w) {
  for (int i = 0; i < 400; ++i) {
    handhold::test::pointerFrame(w, {0, 0}, false, false, false);
    const DailyClimb* d = w.findFirst<DailyClimb>();
    const GameController1* c = w.findFirst<GameController1>();
    // At least 32 frames pass before this can return, so a ready climb of the scene being left is
    // not taken for the new one.
    if (i > 30 && d && d->ready() && c && !c->templateName().empty()) return;
  }
}

// The calendar offers the 30 days up to today, no later one; a tap plays that day, Retry keeps
// it, and a visit to the title brings back today.
TEST(DailyClimb, TheCalendarPlaysAPastDayUntilTheTitle) {
  const handhold::test::TestFilesDirectory files("daily-days");
  setTodayOverride(1100);  // 2027-01-05
  hh::World w;
  handhold::test::useGameScenes(w);
  w.loadSceneNow(DailyClimb::sceneName);
  runUntilReady(w);
  tapObject(w, DayCalendar::buttonName);
  EXPECT_NE(w.findObject("Day2027-01-05"), nullptr);
  // Today counts as one of the 30 days: 1100 - 29 = 1071, which is 2026-12-07.
  EXPECT_NE(w.findObject("Day2026-12-07"), nullptr);
  EXPECT_EQ(w.findObject("Day2026-12-06"), nullptr);
  EXPECT_EQ(w.findObject("Day2027-01-06"), nullptr);
  tapObject(w, "Day2027-01-02");
  runUntilReady(w);
  EXPECT_EQ(w.findFirst<DailyClimb>()->day(), 1097);
  EXPECT_EQ(w.findFirst<GameController1>()->templateName(), "2 Jan");
  w.scenes().load(DailyClimb::sceneName);  // as Retry does
  runUntilReady(w);
  EXPECT_EQ(w.findFirst<DailyClimb>()->day(), 1097);
  w.scenes().load("Title");
  for (int i = 0; i < 30; ++i) handhold::test::pointerFrame(w, {0, 0}, false, false, false);
  w.scenes().load(DailyClimb::sceneName);
  runUntilReady(w);
  EXPECT_EQ(w.findFirst<DailyClimb>()->day(), 1100);
  setTodayOverride(std::nullopt);
}

TEST(DailyClimb, TodayOptionTakesOnlyARealDateWithAWall) {
  const auto option = DailyClimb::todayOption();
  hh::World w;
  // In order: the day before day 0, a date February lacks, no date at all, and a year past the
  // last wall.
  for (const char* bad : {"2023-12-31", "2027-02-30", "tomorrow", "2600-01-01"})
    EXPECT_THROW(option.apply(w, bad), std::invalid_argument) << bad;
  option.apply(w, "2024-01-01");
  // 2024-01-01 is day 0, the earliest date accepted.
  EXPECT_EQ(today(), 0);
  setTodayOverride(std::nullopt);
}

}  // namespace
}  // namespace handhold::daily
