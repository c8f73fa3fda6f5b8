// The race around a jump run. In this file:
//   onCreate                 which race: a watched link, a raced one, or the player's own run
//   onStart, startGhost      the ghost of the best (or of the link), drawn in this world
//   onPhysicsStep            the ghost keeps step; the run's end and the watched run's
//   runEnded .. keepRun      the run played again to its height, the best kept, Share shown
//   watched, raceWatched     the watched run's card: its height, Race it, Title
#include "jump_play/jump_race.h"

#include <cmath>
#include <cstdio>

#include "app/climb_request.h"
#include "app/climb_share.h"
#include "app/ghost_setting.h"
#include "app/safe_area.h"
#include "app/sandbox.h"
#include "app/sandbox_run.h"
#include "app/title_menu.h"
#include "app/ui_build.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "engine/ui/ui.h"
#include "fade/fade.h"
#include "jump_play/game_controller.h"
#include "jump_play/jump_ghost.h"
#include "jump_play/jump_recorder.h"
#include "jump_play/jump_run.h"

namespace handhold {

namespace palette = ui_build::palette;

namespace {

constexpr hh::Color kWatchedLook{0.95f, 0.55f, 0.3f, 1};

std::string metresText(long millimetres) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f m", static_cast<double>(millimetres / 100) / 10);
  return buf;
}

}  // namespace

JumpRace::JumpRace() = default;
JumpRace::~JumpRace() = default;

void JumpRace::onCreate() {
  // A run played for its own sake races nobody.
  if (Sandbox::of(world())) return;
  ClimbRequest::Pending* request = ClimbRequest::pending();
  if (request && request->climb && request->climb->mode == Climb::Mode::Jump) {
    watched_ = request->climb;
    if (request->wanted == ClimbRequest::Wanted::Watch) {
      role_ = Role::Watch;
      // Watching keeps nothing: no save, sound or buzz from this world either.
      Sandbox::enter(world(), 0, watched_->seed);
      return;
    }
    role_ = Role::Race;
    ClimbRequest::clear();
    return;
  }
  role_ = Role::Play;
}

void JumpRace::onStart() {
  if (role_ == Role::None) return;
  game_ = world().findFirst<GameController>();
  clock_ = object().getComponent<JumpRecorder>();
  if (!game_ || !clock_) {
    role_ = Role::None;
    return;
  }
  buildButtons();
  if (role_ == Role::Watch) {
    startGhost(*watched_, true);
    game_->spectate(*ghost_->run().game());
    return;
  }
  best_ = JumpBestClimb::read(world());
  if (role_ == Role::Race) {
    startGhost(*watched_, false);
  } else if (std::optional<Climb> given = ClimbShare::commandLineGhost(0, Climb::Mode::Jump)) {
    startGhost(*given, false);
  } else if (!ClimbShare::headless() && best_ && GhostSetting::isOn()) {
    const ClimbLink::Decoded d = ClimbLink::decode(best_->code);
    if (d.climb) startGhost(*d.climb, false);
  }
}

void JumpRace::startGhost(const Climb& climb, bool opaque) {
  ghost_ = std::make_unique<JumpGhost>(world(), climb, opaque ? kWatchedLook : GuestClimber::kLook);
}

void JumpRace::onPhysicsStep() {
  if (role_ == Role::None) return;
  // The clock counted this step before us (it was added first): the ghost takes the same one.
  if (ghost_) ghost_->keepStepWith(clock_->steps());
  if (role_ == Role::Watch) {
    if (!ended_ && ghost_->run().over()) watched();
  } else if (!ended_ && clock_->endSteps()) {
    runEnded();
  }
}

void JumpRace::onUpdate() {
  if (check_) checkRun(SandboxRun::kCheckFramesPerFrame);
}

void JumpRace::onDestroy() {
  // At the process's end the run is kept by the run's own end (finish).
  if (!world().tearingDown()) finish();
  ghost_.reset();
  check_.reset();
  if (role_ == Role::Watch) Sandbox::leave(world());
}

void JumpRace::finish() {
  if (role_ == Role::None || role_ == Role::Watch || kept_) return;
  if (!ended_) runEnded();
  checkRun(-1);
}

void JumpRace::runEnded() {
  ended_ = true;
  lastClimb_ = ClimbLink::asCoded(clock_->climb());
  check_ = std::make_unique<JumpRun>(*lastClimb_);
  showShare();
}

void JumpRace::showShare() {
  if (!share_) return;
  // The scene's panels: the fall's badge stands 500 up, the top's card 400 to 1040.
  const float y = game_->reachedTop() ? kOverTopCard : kOverFallBadge;
  share_->getComponent<hh::RectTransform>()->anchoredPosition = {0, y};
  share_->setActive(true);
}

// A few frames of the run's copy, or (frames < 0) all that are left.
void JumpRace::checkRun(int frames) {
  if (!check_) return;
  for (int i = 0; (frames < 0 || i < frames) && !check_->over(); ++i) check_->frame();
  if (!check_->over()) return;
  const long millimetres = JumpBestClimb::millimetres(check_->height());
  check_.reset();
  keepRun(millimetres);
}

void JumpRace::keepRun(long millimetres) {
  // The height kept is the one every copy of the run climbs to.
  kept_ = true;
  shown_ = millimetres;
  if (millimetres > 0)
    best_ = JumpBestClimb::offer(world(), millimetres, ClimbLink::encode(*lastClimb_));
  // A run left before its first touch is no climb to share.
  if (!lastClimb_->replay.samples.empty()) ClimbShare::cleared(*lastClimb_);
}

void JumpRace::buildButtons() {
  hh::SceneObject& canvas = ui_build::canvas(world(), "JumpRaceCanvas", 6);
  canvas.transform().setParent(&transform(), false);
  hh::SceneObject& area = SafeArea::under(canvas);
  // Placed as the run ends (showShare): over the fall's height badge, or over the top's card.
  share_ = &ui_build::button(area, "ShareButton", {{0.5f, 0}, {0.5f, 0}, {0, 0}, {360, 120}},
                             "Share", palette::choice,
                             [this] {
                               if (lastClimb_) ClimbShare::share(*lastClimb_);
                             })
                .object();
  share_->setActive(false);
  if (role_ != Role::Watch) return;
  watchedCard_ = &ui_build::rect(area, "WatchedCard", {{0.5f, 0}, {0.5f, 0}, {0, 700}, {900, 560}},
                                 &palette::card)
                      .object();
  ui_build::label(*watchedCard_, "Title", {{0.5f, 1}, {0.5f, 1}, {0, -100}, {820, 120}}, "Watched",
                  90, palette::ink);
  watchedLine_ = &ui_build::label(
      *watchedCard_, "Line", {{0.5f, 1}, {0.5f, 1}, {0, -200}, {820, 70}}, "", 50, palette::ink);
  ui_build::button(*watchedCard_, "RaceButton", {{0.5f, 0}, {0.5f, 0}, {-200, 120}, {360, 150}},
                   "Race it", palette::go, [this] { raceWatched(); });
  ui_build::button(*watchedCard_, "TitleButton", {{0.5f, 0}, {0.5f, 0}, {200, 120}, {360, 150}},
                   "Title", palette::back, [this] {
                     if (Fade::IsFading(world())) return;
                     ClimbRequest::clear();
                     Fade::LoadScene(world(), TitleMenu::sceneName);
                   });
  watchedCard_->setActive(false);
}

void JumpRace::watched() {
  ended_ = true;
  shown_ = JumpBestClimb::millimetres(ghost_->run().height());
  lastClimb_ = watched_;
  watchedLine_->setText("A shared jump run: " + metresText(*shown_));
  watchedCard_->setActive(true);
}

void JumpRace::raceWatched() {
  if (Fade::IsFading(world())) return;
  // The same wall again, this run as the ghost (the wall reads the request as it is built).
  if (ClimbRequest::Pending* p = ClimbRequest::pending()) p->wanted = ClimbRequest::Wanted::Race;
  Sandbox::leave(world());
  role_ = Role::None;
  Fade::LoadScene(world(), world().scenes().activeIndex());
}

void JumpRace::addReportFields(hh::ReportFields& fields) const {
  if (role_ == Role::None && !shown_) return;
  static const char* const kRoles[] = {"none", "play", "race", "watch"};
  hh::ReportFields race;
  race.setString("role", kRoles[static_cast<int>(role_)]);
  race.setBool("ghost", ghost_ != nullptr);
  if (shown_)
    race.setInt("millimetres", *shown_);
  else
    race.setJson("millimetres", "null");
  if (best_)
    race.setInt("best", best_->millimetres);
  else
    race.setJson("best", "null");
  fields.setJson("race", race.json());
}

}  // namespace handhold
