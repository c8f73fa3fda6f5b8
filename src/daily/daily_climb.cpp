/*
 * Chooses the day to play, gets its wall proven and builds the play scene around it. onStart
 * settles the day and either builds at once from the proofs kept in this run or starts a search,
 * which onUpdate then advances slice by slice until it can build. The proof map, the picked day
 * and the frame of the last teardown live outside the component, so they outlast the scene reload
 * that a pick or a retry causes. Reading and offering bests use the proof and the wall, so they
 * must wait until build has succeeded.
 */
#include "daily/daily_climb.h"

#include <chrono>
#include <cstdio>
#include <map>
#include <stdexcept>

#include "app/climb_request.h"
#include "app/level_choice.h"
#include "app/ui_build.h"
#include "daily/calendar.h"
#include "daily/day_bests.h"
#include "daily/day_calendar.h"
#include "engine/assets/loader.h"
#include "engine/assets/registry.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "fade/fade.h"
#include "grip_play/climb_run.h"

namespace handhold::daily {

namespace {

// Proven days of this run: the same day is the same wall, so it is proven once.
std::map<int32_t, std::shared_ptr<const Proof>>& proven() {
  // Shared by every DailyClimb of the run and never emptied. Refused proofs are kept too, so a
  // refused day is not searched again.
  static std::map<int32_t, std::shared_ptr<const Proof>> days;
  return days;
}

std::string fnv1a(const std::string& text) {
  // 64-bit FNV-1a: each byte is mixed in first and multiplied after, and the unsigned overflow is
  // part of the hash. Reading the text as unsigned char keeps bytes above 127 from being
  // sign-extended, which would make the result depend on the platform's char.
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : text) h = (h ^ c) * 0x100000001b3ull;
  char buf[20];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

// "limb:hold ... | limb:hold ... | clear frames clear frames".
std::string routesText(const Proof& p) {
  std::string s;
  for (const auto& route : p.routes) {
    for (const Move& m : route) s += std::to_string(m.limb) + ":" + std::to_string(m.hold) + " ";
    s += "| ";
  }
  return s + std::to_string(p.clearFrames[0]) + " " + std::to_string(p.clearFrames[1]);
}

// The day picked on the calendar, and the frame its scene ended: a pick holds through the
// reload it starts and through Retry, not past a visit to the title.
std::optional<int32_t> pickedDay;
// Far enough below zero that the first start is no reload: at frame 0 the difference is 100, well
// over the limit of 2.
long long endedAtFrame = -100;

// The day of a shared climb the player opened to watch or race.
std::optional<int32_t> linkedDay() {
  const ClimbRequest::Pending* request = ClimbRequest::pending();
  if (!request || !request->climb) return std::nullopt;
  return DayBests::dayOf(*request->climb);
}

}  // namespace

void DailyClimb::onStart() {
  const int32_t now = today();
  // onDestroy of the previous scene noted its frame, so a start at most two frames later is taken
  // as the same scene coming back.
  const bool reloaded = world().time().frameCount - endedAtFrame <= 2;
  // The order sets the priority: a stale pick goes first, then a linked day replaces whatever is
  // left, and today fills in when neither exists. A pick is checked again even on a reload, since
  // midnight may have passed: the oldest day on the calendar is out of the window one day later.
  if (!reloaded || (pickedDay && !linkDayAccepted(*pickedDay, now))) pickedDay.reset();
  if (std::optional<int32_t> linked = linkedDay()) pickedDay = linked;
  day_ = pickedDay.value_or(now);
  // On this path search_ stays null, so onUpdate has nothing to do and no setup time is reported.
  if (auto it = proven().find(day_); it != proven().end()) {
    build(it->second);
    return;
  }
  search_ = std::make_unique<DaySearch>(day_);
  searchStart_ = std::chrono::steady_clock::now();
  notice_ = &ui_build::canvas(world(), "SettingUpCanvas", 20);
  ui_build::label(*notice_, "SettingUp", {{0, 0.5f}, {1, 0.5f}, {0, 0}, {0, 160}}, settingUpText,
                  60, ui_build::palette::white);
}

void DailyClimb::onUpdate() {
  // A null search_ also covers a refused proof: build leaves built_ false then, and without this
  // test the next line would use a search that is gone.
  if (built_ || !search_) return;
  if (!search_->advance(sliceFrames)) return;
  // The result has to be taken out before search_ is reset on the next line.
  auto proof = std::make_shared<const Proof>(search_->proof());
  search_.reset();
  setupMs_ =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - searchStart_)
          .count();
  // Stored before build looks at it, so that a refusal is remembered as well.
  proven()[day_] = proof;
  build(proof);
}

void DailyClimb::build(std::shared_ptr<const Proof> proof) {
  if (notice_) notice_->destroy();
  notice_ = nullptr;
  // A refused proof leaves proof_ and wall_ null and built_ false, so ready() stays false and
  // starLines() gives nothing.
  if (proof->refused) return;
  proof_ = std::move(proof);
  hh::assets::buildScene(world(), LevelChoice::kPlayScene);
  wall_ = hh::assets::parseTemplate(*proof_->templateText, templateName(day_));
  hh::assets::instantiate(world(), *wall_);
  // The callback holds the world and not this component, because the pick it makes is read by the
  // next scene's DailyClimb after this one is destroyed.
  hh::World* w = &world();
  DayCalendar::build(world(), today(), day_, [w](int32_t day) {
    if (Fade::IsFading(*w)) return;
    // The player left the shared climb for a day of their own.
    ClimbRequest::clear();
    // The next onStart reads this. Had the request above not been cleared, linkedDay would put the
    // link's day back over the pick. Loading the active index reloads this same scene.
    pickedDay = day;
    Fade::LoadScene(*w, w->scenes().activeIndex());
  });
  built_ = true;
}

void DailyClimb::onDestroy() {
  endedAtFrame = world().time().frameCount;
}

void DailyClimb::addReportFields(hh::ReportFields& fields) const {
  fields.setString("day", dateText(day_));
  fields.setBool("dayReady", built_);
  // Looked up in the map and not through proof_, which stays null for a refused day; that way a
  // refusal's numbers are reported too.
  if (auto it = proven().find(day_); it != proven().end()) {
    const Proof& p = *it->second;
    fields.setInt("daySubSeed", p.wall.subSeed);
    fields.setBool("dayFallback", p.fallback);
    fields.setInt("dayProofFrames", p.framesUsed);
    // What every build must agree on: the template's bytes and the proof's routes and times.
    if (p.templateText) fields.setString("dayTemplateHash", fnv1a(*p.templateText));
    fields.setString("dayRoutes", routesText(p));
  }
  // Wall-clock time of this run's search (none when the day was proven before).
  if (setupMs_ >= 0) fields.setNumber("daySetupMs", setupMs_);
}

Climb DailyClimb::place() const {
  Climb c;
  c.mode = Climb::Mode::Day;
  c.seed = DayBests::seedOf(day_);
  return c;
}

// Returns the stored best as a time under the current physics, replaying it first when it was made
// under another. Needs wall_ and proof_, so it may run only after a successful build.
std::optional<BestClimbs::Best> DailyClimb::readBest() {
  const int32_t now = today();
  std::optional<DayBests::Best> best = DayBests::read(day_, now);
  if (!best) return std::nullopt;
  // Both this and old.climb below can be dereferenced: DayBests keeps a line only if its code
  // names a physics and decodes under it.
  const uint32_t physics = *ClimbLink::physicsOf(best->code);
  if (physics != ClimbLink::physicsVersion()) {
    // As a level's best: played again on this wall under this physics, kept when it clears.
    const ClimbLink::Decoded old = ClimbLink::decode(best->code, physics);
    const std::optional<long> steps = ClimbRun::clearTime(*old.climb, wall_);
    if (steps)
      best = DayBests::Best{*steps, StarTimes::stars(*steps, proof_->stars),
                            ClimbLink::encode(*old.climb)};
    else
      best.reset();
    hh::log::debug("the day's best of other physics " +
                   std::string(best ? "played again: " + std::to_string(best->steps) + " steps"
                                    : "no longer clears, dropped"));
    // replace and not offer: the replayed time may be slower than the stored one, and offer would
    // then keep the old entry. An empty best removes the day.
    DayBests::replace(world(), day_, now, best);
  }
  if (!best) return std::nullopt;
  return BestClimbs::Best{best->steps, best->code};
}

// The returned best is the one that stands afterwards, so it is the earlier clear when that was as
// fast or faster. Needs proof_ for the star lines.
std::optional<BestClimbs::Best> DailyClimb::offerBest(long steps, const std::string& code) {
  const std::optional<DayBests::Best> after = DayBests::offer(
      world(), day_, today(), {steps, StarTimes::stars(steps, proof_->stars), code});
  if (!after) return std::nullopt;
  return BestClimbs::Best{after->steps, after->code};
}

std::optional<StarTimes::Lines> DailyClimb::starLines() const {
  if (!proof_) return std::nullopt;
  return proof_->stars;
}

std::string DailyClimb::watchedLine() const {
  return "A shared climb of " + templateName(day_);
}

std::optional<std::string> DailyClimb::linkRefusal(const Climb& climb) {
  // Asked first, because dayOf gives nothing for a climb on other walls and the reason would be
  // lost.
  if (DayBests::ofOtherWalls(climb)) return ClimbLink::kOtherVersionText;
  const std::optional<int32_t> day = DayBests::dayOf(climb);
  const int32_t now = today();
  if (day && linkDayAccepted(*day, now)) return std::nullopt;
  // With today = 100, day 70 is too old, days 71 to 101 were accepted above, and day 102 is not
  // out yet. A climb that names no valid day also gets the second text.
  return day && *day <= now ? kTooOldText : kNotYetText;
}

hh::GameSetup::Option DailyClimb::todayOption() {
  auto set = [](hh::World&, const std::string& value) {
    const std::optional<int32_t> day = parseDate(value);
    // parseDate accepts real dates outside the range too, such as 2023-12-31, which is day -1;
    // hasWall turns those away.
    if (!day || !hasWall(*day))
      throw std::invalid_argument("expects a date YYYY-MM-DD from 2024-01-01, got '" + value + "'");
    setTodayOverride(*day);
  };
  return {"--today", "YYYY-MM-DD", "play the day's climb as if this were today's date", set};
}

void registerDailyComponents() {
  hh::ComponentRegistry::instance().add<DailyClimb>("DailyClimb");
  // Ties day climbs to this scene, with the functions that name one and that refuse one.
  // value_or(0) keeps the naming function from failing on a climb that is no day's.
  ClimbRequest::setPlace(Climb::Mode::Day, {DailyClimb::sceneName,
                                            [](const Climb& c) {
                                              const int32_t day = DayBests::dayOf(c).value_or(0);
                                              return "The climb of " + templateName(day) + " " +
                                                     std::to_string(dateOf(day).year);
                                            },
                                            &DailyClimb::linkRefusal});
}

}  // namespace handhold::daily
