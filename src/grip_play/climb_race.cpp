// The race around a level. In this file:
//   onCreate                 which race: a watched link, a raced one, or the player's own level
//   onStart, startGhost      the ghost of the best (or of the link), drawn in this world
//   onPhysicsStep            the ghost keeps step; the clear and the watched climb's end
//   cleared, watched         the time played again, the best kept, the panel's lines
//   panel                    the time line, the stars and Share on the success card
#include "grip_play/climb_race.h"

#include <cstdio>

#include "app/climb_request.h"
#include "app/climb_share.h"
#include "app/ghost_setting.h"
#include "app/sandbox.h"
#include "app/sandbox_run.h"
#include "app/scene_loader.h"
#include "app/star_times.h"
#include "app/ui_build.h"
#include "engine/core/world.h"
#include "engine/platform/host.h"
#include "engine/platform/log.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/ui.h"
#include "grip_play/clear_effect.h"
#include "grip_play/climb_recorder.h"
#include "grip_play/climb_run.h"
#include "grip_play/game_controller1.h"
#include "grip_play/ghost.h"
#include "grip_play/race_course.h"
#include "store/data_serializer.h"

namespace handhold {

namespace {

constexpr hh::Color kWatchedLook{0.95f, 0.55f, 0.3f, 1};
constexpr hh::Color kLineColor{0.2f, 0.21f, 0.27f, 1};

hh::SceneObject* childNamed(hh::SceneObject& parent, const std::string& name) {
  for (hh::Transform* t : parent.transform().children())
    if (t->object().name() == name) return &t->object();
  return nullptr;
}

}  // namespace

ClimbRace::ClimbRace() = default;
ClimbRace::~ClimbRace() = default;

std::string ClimbRace::timeLine(long steps, std::optional<long> best) {
  std::string line = BestClimbs::secondsText(steps);
  if (best) line += "  \u00b7  best " + BestClimbs::secondsText(*best);
  return line;
}

void ClimbRace::onCreate() {
  // A climb played for its own sake races nobody.
  if (Sandbox::of(world())) return;
  course_ = world().findFirst<RaceCourse>();
  ClimbRequest::Pending* request = ClimbRequest::pending();
  if (request && request->climb && ofThisWall(*request->climb)) {
    if (request->wanted == ClimbRequest::Wanted::Watch) {
      role_ = Role::Watch;
      watched_ = request->climb;
      // Before the controller builds its level: the watched climb's, and no save is touched.
      Sandbox::enter(world(), watched_->level);
      return;
    }
    role_ = Role::Race;
    watched_ = request->climb;
    ClimbRequest::clear();
    return;
  }
  role_ = Role::Play;
}

void ClimbRace::onStart() {
  if (role_ == Role::None) return;
  game_ = world().findFirst<GameController1>();
  clock_ = object().getComponent<ClimbRecorder>();
  const bool raced = game_ && (course_ || game_->templateName().rfind("LevelData/", 0) == 0);
  if (!raced || !clock_) {
    role_ = Role::None;
    return;
  }
  level_ = course_ ? 0 : role_ == Role::Watch ? watched_->level : SceneLoader::playLevel();
  buildPanelLines();
  if (role_ == Role::Watch) {
    hidePlayer();
    startGhost(*watched_, true);
    return;
  }
  best_ = readBest();
  if (role_ == Role::Race && (course_ || watched_->level == level_)) {
    startGhost(*watched_, false);
  } else if (std::optional<Climb> given = commandLineGhost()) {
    startGhost(*given, false);
  } else if (!ClimbShare::headless() && best_ && GhostSetting::isOn()) {
    const ClimbLink::Decoded d = ClimbLink::decode(best_->code);
    if (d.climb) startGhost(*d.climb, false);
  }
}

Climb ClimbRace::place() const {
  if (course_) return course_->place();
  Climb level;
  level.level = level_;
  return level;
}

// --ghost FILE, when its climb is of this wall: a level's, or the course's (a day's climb).
std::optional<Climb> ClimbRace::commandLineGhost() const {
  const Climb here = place();
  std::optional<Climb> given = ClimbShare::commandLineGhost(here.level, here.mode);
  if (given && course_ && !course_->holds(*given)) return std::nullopt;
  return given;
}

bool ClimbRace::ofThisWall(const Climb& climb) const {
  if (course_) return course_->holds(climb);
  return climb.mode == Climb::Mode::Grip;
}

std::optional<StarTimes::Lines> ClimbRace::starLines() const {
  return course_ ? course_->starLines() : StarTimes::forLevel(level_);
}

std::optional<BestClimbs::Best> ClimbRace::readBest() {
  return course_ ? course_->readBest() : BestClimbs::read(world(), level_);
}

void ClimbRace::startGhost(const Climb& climb, bool opaque) {
  ghost_ = std::make_unique<Ghost>(world(), climb, course_ ? course_->wall() : nullptr,
                                   opaque ? kWatchedLook : Ghost::kLook);
}

void ClimbRace::onPhysicsStep() {
  if (role_ == Role::None) return;
  // The clock counted this step before us (it was added first): the ghost takes the same one.
  if (ghost_) ghost_->keepStepWith(clock_->steps());
  if (done_) return;
  if (role_ == Role::Watch) {
    if (ghost_ && ghost_->run().over()) watched();
  } else if (clock_->clearSteps()) {
    cleared();
  }
}

void ClimbRace::onUpdate() {
  if (role_ == Role::Watch) followGhostCamera();
  if (checking_) checkClear();
}

void ClimbRace::onDestroy() {
  ghost_.reset();
  check_.reset();
  if (role_ == Role::Watch) Sandbox::leave(world());
}

void ClimbRace::cleared() {
  done_ = true;
  liveSteps_ = *clock_->clearSteps();
  lastClimb_ = ClimbLink::asCoded(clock_->climb(place()));
  checking_ = true;
}

void ClimbRace::checkClear() {
  // The win's saves go into the page's storage first: a page closed meanwhile keeps them.
  if (hh::host::savesStoring()) return;
  if (!check_)
    check_ = std::make_unique<ClimbRun>(*lastClimb_, course_ ? course_->wall() : nullptr);
  for (int i = 0; i < SandboxRun::kCheckFramesPerFrame && !check_->over(); ++i) check_->frame();
  if (!check_->over()) return;
  const std::optional<long> again = check_->clearSteps();
  check_.reset();
  checking_ = false;
  keepClear(again);
}

void ClimbRace::keepClear(std::optional<long> again) {
  // The time kept is the one every copy of the climb plays to; a frame pattern that made this
  // clear but not its copy keeps no best.
  if (!again)
    hh::log::debug("the clear did not clear when played again; no best kept (live " +
                   std::to_string(liveSteps_) + " steps)");
  shown_ = again.value_or(liveSteps_);
  if (again) {
    const std::string code = ClimbLink::encode(*lastClimb_);
    best_ = course_ ? course_->offerBest(*again, code)
                    : BestClimbs::offer(world(), level_, *again, code);
  }
  ClimbShare::cleared(*lastClimb_);
  showResult(*shown_, best_ ? std::optional<long>(best_->steps) : std::nullopt);
}

void ClimbRace::watched() {
  done_ = true;
  ClimbRun& run = ghost_->run();
  if (!run.clearSteps()) {
    hh::log::debug("the watched climb did not clear");
    if (game_ && game_->uiFail) game_->uiFail->setActive(true);
    return;
  }
  shown_ = *run.clearSteps();
  lastClimb_ = watched_;
  showResult(*shown_, std::nullopt);
  for (hh::Text* t : game_->uiSuccess->getComponentsInChildren<hh::Text>(true)) {
    if (t->object().name() == "Title") t->setText("Watched");
    if (t->object().name() == "Subtitle")
      t->setText(course_ ? course_->watchedLine()
                         : "A shared climb of level " + std::to_string(level_));
  }
  // Next becomes "Race it": the same level, the watched climb as the ghost.
  hh::EventTrigger* next = game_->evTriggerNext.get();
  next->triggers.clear();
  for (hh::Text* t : next->object().getComponentsInChildren<hh::Text>(true)) t->setText("Race it");
  auto entry = std::make_shared<hh::EventTrigger::Entry>();
  entry->eventID = hh::EventType::PointerClick;
  entry->callback.push_back([this](const hh::PointerEventData&) {
    if (ClimbRequest::Pending* p = ClimbRequest::pending()) p->wanted = ClimbRequest::Wanted::Race;
    Sandbox::leave(world());
    // A course's scene plays it again by itself; a grip level is the stored one.
    if (!course_) {
      try {
        DataSerializer::SetData(SceneLoader::DataKey::PlayLevel, int32_t{level_}, true);
      } catch (const std::exception& e) {
        hh::log::error(std::string("cannot store the level to race: ") + e.what());
      }
    }
    role_ = Role::None;
    SceneLoader::loadNext(world());
  });
  next->triggers.push_back(entry);
  game_->uiSuccess->setActive(true);
}

void ClimbRace::buildPanelLines() {
  hh::SceneObject* card = childNamed(*game_->uiSuccess, "Card");
  if (!card) return;
  // The card grows upward by the time line and the row of stars and Share; Next stays where it
  // was on the screen, in every build, so a replay's tap on it lands alike.
  constexpr float kGrowth = 150;
  card->getComponent<hh::RectTransform>()->sizeDelta.y += kGrowth;
  using ui_build::Box;
  timeText_ = &ui_build::label(*card, "Time", {{0.5f, 1}, {0.5f, 1}, {0, -300}, {820, 70}}, "", 50,
                               kLineColor);
  stars_ = StarRow::make(*card, {{0.5f, 1}, {0.5f, 1}, {-150, -390}, {300, 76}});
  ui_build::button(*card, "ShareButton", {{0.5f, 1}, {0.5f, 1}, {215, -390}, {300, 100}}, "Share",
                   ui_build::palette::choice, [this] {
                     if (lastClimb_) ClimbShare::share(*lastClimb_);
                   });
  if (hh::SceneObject* next = childNamed(*card, "NextButton"))
    next->getComponent<hh::RectTransform>()->anchoredPosition.y -= kGrowth / 2;
  // The banner rides the card's top edge, which went up.
  ClearEffect* effect =
      game_->clearEffect ? game_->clearEffect->getComponent<ClearEffect>() : nullptr;
  if (effect && effect->banner) effect->banner->anchoredPosition.y += kGrowth;
}

void ClimbRace::showResult(long steps, std::optional<long> best) {
  if (timeText_) timeText_->setText(timeLine(steps, best));
  const std::optional<StarTimes::Lines> lines = starLines();
  if (stars_ && lines) stars_->show(StarTimes::stars(steps, *lines));
}

void ClimbRace::hidePlayer() {
  if (hh::SceneObject* climber = world().findObject("Climber"))
    for (hh::MeshRenderer* r : climber->getComponentsInChildren<hh::MeshRenderer>())
      r->setEnabled(false);
  if (hh::SceneObject* hud = world().findObject("HudCanvas")) hud->setActive(false);
}

void ClimbRace::followGhostCamera() {
  const GameController1* watchedGame = ghost_ ? ghost_->run().game() : nullptr;
  if (!watchedGame || !watchedGame->mainCamera || !game_ || !game_->mainCamera) return;
  game_->mainCamera->transform().setPosition(watchedGame->mainCamera->transform().position());
}

void ClimbRace::addReportFields(hh::ReportFields& fields) const {
  if (role_ == Role::None) return;
  static const char* const kRoles[] = {"none", "play", "race", "watch"};
  hh::ReportFields race;
  race.setString("role", kRoles[static_cast<int>(role_)]);
  race.setBool("ghost", ghost_ != nullptr);
  if (shown_) {
    race.setInt("steps", *shown_);
    race.setString("time", BestClimbs::secondsText(*shown_));
    if (const auto lines = starLines()) race.setInt("stars", StarTimes::stars(*shown_, *lines));
  } else {
    race.setJson("steps", "null");
  }
  if (best_)
    race.setInt("best", best_->steps);
  else
    race.setJson("best", "null");
  fields.setJson("race", race.json());
}

}  // namespace handhold
