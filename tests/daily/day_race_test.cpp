// The race on a day's wall, on the real scenes: a clear keeps the day's best (its time the clear
// played again) with the stars of the proof's lines, on the success panel and the calendar; a
// retry races its ghost; Share hands out a link of the day, which opens into that day's wall to
// watch and race; a link of a day out of reach is refused on the title before anything plays;
// a damaged day's best is no best.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/climb_request.h"
#include "app/climb_share.h"
#include "app/link_card.h"
#include "daily/calendar.h"
#include "daily/daily_climb.h"
#include "daily/day_bests.h"
#include "daily/day_calendar.h"
#include "daily/route_finder.h"
#include "engine/platform/log.h"
#include "engine/ui/ui.h"
#include "grip_play/climb_race.h"
#include "grip_play/game_controller1.h"
#include "grip_play/ghost.h"
#include "store/data_serializer.h"
#include "support/game_world.h"
#include "support/replay_files.h"

namespace handhold::daily {
namespace {

namespace fs = std::filesystem;
using handhold::test::idleFrames;
using handhold::test::pointerFrame;
using handhold::test::tapButton;

// Monday 2027-01-11: the week's shortest wall.
constexpr int32_t kDay = 1106;

const Proof& proofOfTheDay() {
  static const Proof p = proveDay(kDay);
  return p;
}

Climb proofClimb() {
  Climb c;
  c.mode = Climb::Mode::Day;
  c.seed = DayBests::seedOf(kDay);
  c.replay = proofOfTheDay().replay;
  return c;
}

class DayRace : public ::testing::Test {
 protected:
  DayRace() : files_("day-race") {
    hh::log::setEcho(false);
    handhold::test::useGameScenes(world);
    setTodayOverride(kDay);
  }
  ~DayRace() override {
    ClimbRequest::clear();
    setTodayOverride(std::nullopt);
    hh::log::setEcho(true);
  }
  void idle(int frames) { idleFrames(world, frames); }
  void tap(const std::string& label) { tapButton(world, label); }
  // Frames until the day's scene has built its wall; the last of them built it.
  DailyClimb* untilBuilt() {
    for (int i = 0; i < 2000; ++i) {
      pointerFrame(world, {0, 0}, false, false, false);
      DailyClimb* d = world.findFirst<DailyClimb>();
      if (d && d->ready()) return d;
    }
    ADD_FAILURE() << "the day's wall was never built";
    return nullptr;
  }
  // The proof's touches from the level's first frame, as a player would make them, until the
  // panel's time is shown.
  ClimbRace* climbTheProof() {
    hh::ReplayPlayer player(proofOfTheDay().replay);
    const double start = world.time().unscaledTime;
    hh::FrameHooks hooks;
    hooks.input = [&](hh::World& w) {
      player.advance(w.time().unscaledTime - w.time().unscaledDeltaTime - start,
                     w.time().unscaledDeltaTime, w.pointer());
    };
    ClimbRace* race = nullptr;
    for (int i = 0; i < 60 * 60; ++i) {
      world.frame(1.0f / 60, hooks);
      race = world.findFirst<ClimbRace>();
      if (race && race->shownSteps()) break;
    }
    return race;
  }
  std::string textOf(const std::string& name) {
    hh::SceneObject* o = world.findObject(name);
    return o ? o->getComponent<hh::Text>()->text() : "(none)";
  }

  handhold::test::TestFilesDirectory files_;
  hh::World world;
};

// The proof clears Monday's wall in 700 frames: 583 steps, lines 728 and 1166 steps. Its touches
// made from the level's first frame in the player's world clear in 583 steps too (the panel's
// time is the clear played again), three stars.
TEST_F(DayRace, AClearKeepsTheDaysBestWithItsStarsAndRetryRacesItsGhost) {
  // A damaged best of the day stands in the store: it counts as none.
  DataSerializer::SetData(DayBests::kKey, std::string("2027-01-11 12 3 not-a-code\n"), true);
  const fs::path shared = files_.path() / "shared.txt";
  ClimbShare::shareOption().apply(world, shared.string());

  world.loadSceneNow(DailyClimb::sceneName);
  ASSERT_NE(untilBuilt(), nullptr);
  ClimbRace* race = climbTheProof();
  ASSERT_NE(race, nullptr);
  EXPECT_EQ(race->role(), ClimbRace::Role::Play);
  ASSERT_TRUE(race->shownSteps().has_value());
  EXPECT_EQ(proofOfTheDay().clearFrames[0], 700);
  EXPECT_EQ(proofOfTheDay().stars.threeStars, 728);
  EXPECT_EQ(proofOfTheDay().stars.twoStars, 1166);
  EXPECT_EQ(*race->shownSteps(), 583);
  EXPECT_EQ(race->starsShown(), 3);
  EXPECT_EQ(textOf("Time"), "11.66 s  \u00b7  best 11.66 s");
  const std::optional<DayBests::Best> best = DayBests::read(kDay, kDay);
  ASSERT_TRUE(best.has_value());
  EXPECT_EQ(best->steps, *race->shownSteps());
  EXPECT_EQ(best->stars, 3);

  // Share hands out the day's link.
  idle(200);  // the panel's reveal
  tap("Share");
  const ClimbLink::Decoded link = ClimbLink::decode(handhold::test::readText(shared.string()));
  ASSERT_TRUE(link.climb.has_value());
  EXPECT_EQ(link.climb->mode, Climb::Mode::Day);
  EXPECT_EQ(link.climb->seed, DayBests::seedOf(kDay));

  // Retry: the ghost of the best climbs beside the player, on this day's wall.
  world.scenes().load(DailyClimb::sceneName);
  ASSERT_NE(untilBuilt(), nullptr);
  idle(2);
  race = world.findFirst<ClimbRace>();
  ASSERT_NE(race, nullptr);
  ASSERT_NE(race->ghost(), nullptr);
  ASSERT_NE(race->ghost()->run().game(), nullptr);
  EXPECT_EQ(race->ghost()->run().game()->templateName(), "11 Jan");
  ASSERT_TRUE(race->best().has_value());
  EXPECT_EQ(race->best()->steps, best->steps);

  // The calendar shows the day's stars.
  tap("Days");
  hh::SceneObject* button = world.findObject("Day2027-01-11");
  ASSERT_NE(button, nullptr);
  int gold = 0;
  for (hh::Image* star : button->getComponentsInChildren<hh::Image>())
    gold += star->object().name().rfind("Star", 0) == 0 && star->color().r > 0.9f;
  EXPECT_EQ(gold, 3);
}

// A best of other physics is played again on the day's wall when the day is played: its new
// time is kept (the proof's own touches: 583 steps).
TEST_F(DayRace, ABestOfOtherPhysicsIsPlayedAgainOnTheDaysWall) {
  const std::string old = ClimbLink::encode(proofClimb(), ClimbLink::physicsVersion() + 1);
  DataSerializer::SetData(DayBests::kKey, "2027-01-11 5 3 " + old + "\n", true);
  world.loadSceneNow(DailyClimb::sceneName);
  ASSERT_NE(untilBuilt(), nullptr);
  idle(2);
  ClimbRace* race = world.findFirst<ClimbRace>();
  ASSERT_NE(race, nullptr);
  ASSERT_TRUE(race->best().has_value());
  EXPECT_EQ(race->best()->steps, 583);
  DataSerializer::TestHooks::resetInstance();
  EXPECT_EQ(DayBests::read(kDay, kDay)->steps, 583);
  EXPECT_EQ(ClimbLink::physicsOf(DayBests::read(kDay, kDay)->code), ClimbLink::physicsVersion());
}

// A friend's link of yesterday, opened today: watched on yesterday's wall with the friend's
// time, then raced; watching writes no save.
TEST_F(DayRace, ALinkOfADayIsWatchedOnThatDaysWallThenRaced) {
  setTodayOverride(kDay + 1);
  ClimbRequest::open("https://example.test/#climb=" + ClimbLink::encode(proofClimb()));
  world.loadSceneNow("Title");
  idle(2);
  ASSERT_NE(world.findFirst<LinkCard>(), nullptr);
  EXPECT_EQ(world.findFirst<LinkCard>()->line(), "The climb of 11 Jan 2027");
  tap("Watch");
  idle(40);
  ASSERT_EQ(world.scenes().activeName(), DailyClimb::sceneName);
  DailyClimb* day = untilBuilt();
  ASSERT_NE(day, nullptr);
  EXPECT_EQ(day->day(), kDay);
  ClimbRace* watch = nullptr;
  for (int i = 0; i < 60 * 40 && !(watch && watch->shownSteps()); ++i) {
    idle(1);
    watch = world.findFirst<ClimbRace>();
  }
  ASSERT_NE(watch, nullptr);
  EXPECT_EQ(watch->role(), ClimbRace::Role::Watch);
  ASSERT_TRUE(watch->shownSteps().has_value());
  EXPECT_EQ(*watch->shownSteps(), 583);
  idle(200);
  EXPECT_EQ(textOf("Subtitle"), "A shared climb of 11 Jan");
  EXPECT_FALSE(DataSerializer::ExistsData(DayBests::kKey));

  tap("Race it");
  idle(40);
  day = untilBuilt();
  ASSERT_NE(day, nullptr);
  EXPECT_EQ(day->day(), kDay);
  idle(2);
  ClimbRace* race = world.findFirst<ClimbRace>();
  ASSERT_NE(race, nullptr);
  EXPECT_EQ(race->role(), ClimbRace::Role::Race);
  EXPECT_NE(race->ghost(), nullptr);
}

// A day picked on the calendar while a shared climb of another day plays is the player's own.
TEST_F(DayRace, ADayPickedOnTheCalendarLeavesTheSharedClimb) {
  setTodayOverride(kDay + 1);
  ClimbRequest::open("#climb=" + ClimbLink::encode(proofClimb()));
  world.loadSceneNow(DailyClimb::sceneName);
  ASSERT_NE(untilBuilt(), nullptr);
  idle(2);
  EXPECT_EQ(world.findFirst<DailyClimb>()->day(), kDay);
  EXPECT_EQ(world.findFirst<ClimbRace>()->role(), ClimbRace::Role::Watch);
  tap("Days");
  tap("12 Jan");
  idle(40);
  DailyClimb* day = untilBuilt();
  ASSERT_NE(day, nullptr);
  EXPECT_EQ(day->day(), kDay + 1);
  idle(2);
  EXPECT_EQ(world.findFirst<ClimbRace>()->role(), ClimbRace::Role::Play);
}

// tests/data/daily/link-2027-01-11.txt is the proof's climb of 2027-01-11 as a link: the browser
// test watches it in the page (tests/web/daily.test.js). A change of the physics or of the wall
// changes it; HANDHOLD_WRITE_DAY_LINK=1 writes it anew.
TEST_F(DayRace, TheStoredLinkIsTheProofsClimbOfItsDay) {
  const std::string file = std::string(HANDHOLD_TEST_DATA) + "/daily/link-2027-01-11.txt";
  const std::string link = ClimbLink::fragment(proofClimb()) + "\n";
  if (std::getenv("HANDHOLD_WRITE_DAY_LINK")) {
    fs::create_directories(fs::path(file).parent_path());
    std::ofstream(file, std::ios::trunc) << link;
  }
  EXPECT_EQ(handhold::test::readText(file), link);
}

// Today is 2027-01-11: a link may name 2026-12-13 to 2027-01-12, on this generator's walls.
TEST_F(DayRace, ALinkOfADayOutOfReachIsRefusedInOneLine) {
  constexpr uint64_t kVersion1 = uint64_t{1} << 32;
  struct Case {
    uint64_t seed;
    const char* refusal;  // none: accepted
  };
  const Case cases[] = {
      {kVersion1 + 0, "This day's climb is more than 30 days old"},  // the first day
      {kVersion1 + 1076, "This day's climb is more than 30 days old"},
      {kVersion1 + 1077, nullptr},
      {kVersion1 + 1106, nullptr},
      {kVersion1 + 1107, nullptr},
      {kVersion1 + 1108, "This day's climb is not out yet"},
      {kVersion1 + 40000, "This day's climb is not out yet"},
      {kVersion1 + 0xffffffff, "This day's climb is not out yet"},
      // Today's wall as the first generator drew it, and as a later one will.
      {1106, "This climb was made by another version of the game"},
      {2 * kVersion1 + 1106, "This climb was made by another version of the game"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seed);
    Climb climb = proofClimb();
    climb.seed = c.seed;
    ClimbRequest::open("#climb=" + ClimbLink::encode(climb));
    const ClimbRequest::Pending* p = ClimbRequest::pending();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->climb.has_value(), c.refusal == nullptr);
    EXPECT_EQ(p->refusal, c.refusal ? c.refusal : "");
  }
  // On the title: the line and OK, and the day's scene never starts.
  Climb climb = proofClimb();
  climb.seed = DayBests::seedOf(1108);
  ClimbRequest::open("#climb=" + ClimbLink::encode(climb));
  world.loadSceneNow("Title");
  idle(2);
  LinkCard* card = world.findFirst<LinkCard>();
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->line(), "This day's climb is not out yet");
  tap("OK");
  idle(2);
  EXPECT_FALSE(card->isOpen());
  EXPECT_EQ(world.scenes().activeName(), "Title");
}

}  // namespace
}  // namespace handhold::daily
