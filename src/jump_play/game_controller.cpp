// The jump climb. In this file:
//   fieldOfViewFor, fullDragPixels      the camera's view and the pull of full power per screen
//   onStart, startOver                  set-up and the Try again / Again restart
//   buildHud, showTop, heightLoop       the height badge, the best height and the "Top!" panel
//   addReportFields, addTraceFields     the closing line and the trace
//   previewPath, showPreview, ...       the dotted path of the fling
//   directionLoop                       the aim: press, pull, arrow and release
//   cameraLoop, liveCheckLoop           the follow camera and the band watch
//   retryLoop                           "Try again" after a fall
#include "jump_play/game_controller.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "app/pause_menu.h"
#include "app/progress.h"
#include "app/safe_area.h"
#include "app/sandbox.h"
#include "app/sounds.h"
#include "app/ui_build.h"
#include "engine/core/world.h"
#include "engine/maths/maths.h"
#include "engine/physics/physics.h"
#include "engine/render/mesh_renderer.h"
#include "fade/fade.h"
#include "jump_play/fling_preview.h"
#include "jump_play/jump_race.h"
#include "jump_play/jump_recorder.h"
#include "jump_play/rock.h"
#include "store/data_serializer.h"

namespace handhold {

namespace palette = ui_build::palette;

float GameController::fieldOfViewFor(int screenWidth, int screenHeight, float sceneValue) {
  if (screenWidth <= 0) return sceneValue;
  return screenHeight / screenWidth >= 2 ? kTallFieldOfView : sceneValue;
}

float GameController::fullDragPixels(float density) {
  // A screen that says nothing sensible counts as one pixel per unit.
  return kFullDragUnits * (density > 0.25f && density < 16 ? density : 1.0f);
}

void GameController::onStart() {
  // First: the clock counts every step of the run, and a watched climb is set up.
  object().addComponent<JumpRecorder>();
  object().addComponent<JumpRace>();
  const hh::Screen& s = world().screen();
  mainCamera->fieldOfView = fieldOfViewFor(s.width, s.height, mainCamera->fieldOfView);
  hidePreview();
  startY_ = player->getPosition().y;
  best_ = Progress::readBestHeight();
  float highest = -1e9f;
  for (Rock* r : world().findAll<Rock>())
    if (r->transform().position().y > highest)
      highest = r->transform().position().y, topRock_ = &r->object();
  buildHud();
  if (tryAgainButton) {
    tryAgainButton->object().setActive(false);
    auto entry = std::make_shared<hh::EventTrigger::Entry>();
    entry->eventID = hh::EventType::PointerClick;
    entry->callback.push_back([this](const hh::PointerEventData&) { startOver(); });
    tryAgainButton->triggers.push_back(entry);
  }
  startRoutine(directionLoop());
  startRoutine(cameraLoop());
  startRoutine(liveCheckLoop());
  if (tryAgainButton) startRoutine(retryLoop());
  startRoutine(heightLoop());
}

void GameController::onDestroy() {
  // At the process's end the notice could not show: the run's outcome is already reported.
  if (!world().tearingDown()) keepBest();
}

void GameController::keepBest() {
  if (!bestUnsaved_ || Sandbox::of(world())) return;
  bestUnsaved_ = false;
  best_ = Progress::offerHeight(world(), best_);
}

void GameController::startOver() {
  // The fade's overlay takes further taps, so a double tap reloads once. A run played again
  // for its own sake ends where its climb ends.
  if (leaving_ || Fade::IsFading(world()) || Sandbox::of(world())) return;
  leaving_ = true;
  keepBest();
  Fade::LoadScene(world(), world().scenes().activeIndex());
}

namespace {

constexpr hh::Color kSoftInk{0.35f, 0.36f, 0.42f, 1};
constexpr hh::Color kTopBand{1, 0.78f, 0.15f, 1};

std::string metres(const char* what, float m) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s%.1f m", what, std::floor(std::max(m, 0.0f) * 10) / 10);
  return buf;
}

}  // namespace

void GameController::buildHud() {
  using ui_build::Box;
  hh::SceneObject& hud = ui_build::canvas(world(), "JumpHud", 5);
  hud.transform().setParent(&transform(), false);
  hh::SceneObject& canvas = SafeArea::under(hud);
  hh::SceneObject& badge =
      ui_build::rect(canvas, "HeightBadge", {{0.5f, 1}, {0.5f, 1}, {0, -70}, {420, 96}},
                     &palette::badge)
          .object();
  heightText_ = &ui_build::label(badge, "Height", {{0, 0}, {1, 1}, {0, 0}, {0, 0}}, metres("", 0),
                                 56, palette::white);
  // Over the "Try again" button, which the scene places near the foot of the screen.
  fallBadge_ = &ui_build::rect(canvas, "FallHeights", {{0.5f, 0}, {0.5f, 0}, {0, 500}, {760, 90}},
                               &palette::badge)
                    .object();
  fallText_ = &ui_build::label(*fallBadge_, "Text", {{0, 0}, {1, 1}, {0, 0}, {0, 0}}, "", 50,
                               palette::white);
  fallBadge_->setActive(false);

  bool hinted = false;
  try {
    hinted = DataSerializer::GetData<bool>(kHintDoneKey, false);
  } catch (const std::exception&) {
    // A damaged key shows the hint once more, which does no harm.
  }
  if (!hinted) {
    hint_ = &ui_build::rect(canvas, "Hint", {{0.5f, 0}, {0.5f, 0}, {0, 420}, {760, 120}},
                            &palette::badge)
                 .object();
    ui_build::label(*hint_, "Text", {{0, 0}, {1, 1}, {0, 0}, {0, 0}}, kHintText, 56,
                    palette::white);
  }

  topPanel_ = &ui_build::rect(canvas, "TopPanel", {{0, 0}, {1, 1}, {0, 0}, {0, 0}}).object();
  hh::SceneObject& card =
      ui_build::rect(*topPanel_, "Card", {{0.5f, 0}, {0.5f, 0}, {0, 400}, {900, 640}},
                     &palette::card)
          .object();
  card.getComponent<hh::RectTransform>()->pivot = {0.5f, 0};
  ui_build::rect(card, "Band", {{0, 1}, {1, 1}, {0, -13}, {0, 26}}, &kTopBand);
  ui_build::label(card, "Title", {{0.5f, 1}, {0.5f, 1}, {0, -120}, {820, 130}}, "Top!", 110,
                  palette::ink);
  topTimeText_ = &ui_build::label(card, "Result", {{0.5f, 1}, {0.5f, 1}, {0, -235}, {820, 70}}, "",
                                  50, kSoftInk);
  topBestText_ = &ui_build::label(card, "Best", {{0.5f, 1}, {0.5f, 1}, {0, -305}, {820, 70}}, "",
                                  50, kSoftInk);
  ui_build::button(card, "AgainButton", {{0.5f, 0}, {0.5f, 0}, {0, 130}, {560, 170}}, "Again",
                   palette::go, [this] { startOver(); });
  topPanel_->setActive(false);
}

void GameController::showTop() {
  topReached_ = true;
  keepBest();
  topTime_ = static_cast<float>(world().time().time);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%.1f s, %d fling%s", topTime_, flings_, flings_ == 1 ? "" : "s");
  topTimeText_->setText(buf);
  topBestText_->setText(metres("Height ", height_) + "  ·  " + metres("best ", best_));
  topPanel_->setActive(true);
  directionRT->object().setActive(false);
  uiFinger->object().setActive(false);
  hidePreview();
}

hh::Routine GameController::heightLoop() {
  for (;;) {
    using S = PlayerController::State;
    const bool hanging = player->state() == S::Hanging && player->caughtRock();
    if (!topReached_ && hanging) {
      const float h = player->getPosition().y - startY_;
      if (h > height_) height_ = h;
      if (height_ > best_) best_ = height_, bestUnsaved_ = true;
      // Stored at the catch: a phone may end the app at any moment.
      if (!hanging_) keepBest();
      if (topRock_ && player->caughtRock() == topRock_) showTop();
    }
    hanging_ = hanging;
    heightText_->setText(metres("", watched_ ? watched_->height() : height_));
    co_await hh::NextFrame{};
  }
}

hh::Camera& GameController::activeCamera() const {
  if (fallCamera && fallCamera->object().activeSelf()) return *fallCamera;
  return *mainCamera;
}

bool GameController::tryAgainShown() const {
  return tryAgainButton && tryAgainButton->object().activeInHierarchy();
}

void GameController::addReportFields(hh::ReportFields& fields) const {
  if (fallCamera && fallCamera->object().activeSelf())
    fields.setString("camera", "fall");
  else if (mainCamera && mainCamera->object().activeSelf())
    fields.setString("camera", "main");
  fields.setNumber("height", height_);
  fields.setNumber("best", best_);
}

void GameController::addTraceFields(hh::ReportFields& fields) const {
  if (fallCamera && fallCamera->object().activeSelf())
    fields.setString("camera", "fall");
  else if (mainCamera && mainCamera->object().activeSelf())
    fields.setString("camera", "main");
  if (!mainCamera) return;
  const hh::Camera& cam = activeCamera();
  if (player && player->centerRB) {
    const hh::Vec3 c = cam.worldToScreenPoint(player->getPosition());
    fields.setVec2("center_screen", {c.x, c.y});
  }
  std::vector<hh::ReportFields> rocks;
  for (const Rock* r : world().findAll<Rock>()) {
    const hh::Vec3 p = cam.worldToScreenPoint(r->transform().position());
    hh::ReportFields f;
    f.setVec2("screen", {p.x, p.y});
    f.setString("name", r->object().name());
    const hh::Vec3 w = r->transform().position();
    f.setVec2("world", {w.x, w.y});
    if (const auto* box = r->object().getComponent<hh::BoxCollider>())
      f.setVec2("size", {box->size().x, box->size().y});
    rocks.push_back(std::move(f));
  }
  fields.setObjects("rocks", rocks);
  fields.setNumber("height", height_);
  fields.setNumber("best", best_);
  fields.setBool("top", topReached_);
  fields.setBool("hint", hint_ != nullptr);
  std::vector<hh::ReportFields> shown;
  if (previewRT && previewRT->object().activeSelf())
    for (hh::Transform* dot : previewRT->transform().children())
      if (auto* rt = dot->object().getComponent<hh::RectTransform>();
          rt && dot->object().activeSelf()) {
        hh::ReportFields f;
        const hh::Vec3 p = rt->position();
        const auto corners = rt->screenCorners();
        f.setVec3("p", {p.x, p.y, corners[2].x - corners[0].x});  // centre and diameter, pixels
        shown.push_back(std::move(f));
      }
  std::string onScreen = "[";
  for (size_t i = 0; i < shown.size(); ++i)
    onScreen += (i ? "," : "") + shown[i].fields().front().second;
  fields.setJson("preview_screen", onScreen + "]");
  std::string dots = "[";
  for (size_t i = 0; i < preview_.size(); ++i) {
    hh::ReportFields one;
    one.setVec2("p", {preview_[i].x, preview_[i].y});
    dots += (i ? "," : "") + one.fields().front().second;
  }
  fields.setJson("preview", dots + "]");
}

void GameController::previewPath(float angle, float strength, std::vector<hh::Vec3>& out) const {
  const auto* physics = world().system<hh::PhysicsWorld>();
  const hh::Vec3 gravity = physics ? physics->gravity() : hh::Vec3{0, -9.81f, 0};
  FlingPreview::path(FlingPreview::measure(*player), angle, strength, gravity,
                     world().time().fixedDeltaTime, kPreviewStepsPerDot, kPreviewDots, out);
}

void GameController::showPreview(float angle, float strength) {
  previewPath(angle, strength, preview_);
  if (!previewRT) return;
  previewRT->object().setActive(true);
  const hh::Camera& cam = activeCamera();
  const auto& dots = previewRT->transform().children();
  for (size_t i = 0; i < dots.size(); ++i) {
    auto* rt = dots[i]->object().getComponent<hh::RectTransform>();
    if (!rt) continue;
    const bool on = i < preview_.size();
    rt->object().setActive(on);
    if (!on) continue;
    const hh::Vec3 at = cam.worldToScreenPoint(preview_[i]);
    rt->setPosition(hh::Vec3{at.x, at.y, 0});
  }
}

void GameController::hidePreview() {
  preview_.clear();
  if (previewRT) previewRT->object().setActive(false);
}

hh::Routine GameController::directionLoop() {
  hh::Vec3 startMousePos{};
  bool inTouch = false;
  float angle = 0;
  for (;;) {
    // The aim waits, open or not, while the game is paused; it reads the finger only as each
    // physics step saw it.
    while (PauseMenu::isPaused(world())) co_await hh::AfterPhysicsStep{};
    const hh::PointerInput pointer = world().pointer().input(world().time().stepInput);
    const hh::Vec3 mouse{pointer.position().x, pointer.position().y, 0};
    // Once at the top the climb is over: only the panel's button counts. A watched run takes
    // no aim.
    if (topReached_ || watched_) {
      co_await hh::AfterPhysicsStep{};
      continue;
    }
    // A press on a button ("Try again", "Pause") is the UI's and opens no aim. A tap inside one
    // step still opens one, from where it went down.
    const hh::Vec2 down = pointer.downPosition();
    if (!inTouch && (pointer.held() || pointer.wentDown())) {
      startMousePos = hh::Vec3{down.x, down.y, 0};
      inTouch = true;
      directionRT->object().setActive(true);
      // The arrow stays where the climber was at the press; it does not follow the body.
      hh::Vec3 at = mainCamera->worldToScreenPoint(player->getPosition());
      directionRT->setPosition(hh::Vec3{at.x, at.y, 0});
      uiFinger->object().setActive(true);
    }
    if (inTouch) {
      const hh::Vec3 d = mouse - startMousePos;
      const float power = std::min(d.length() / fullDragPixels(world().screen().density), 1.0f);
      if (power > kDeadZone) {
        angle = hh::maths::atan2(d.y, d.x) * hh::kRadToDeg + 90;
        directionRT->setEulerAngles({0, 0, angle});
        directionImage->setFillAmount(power);
        showPreview(angle, kMinStrength + (1 - kMinStrength) * power);
      } else {
        directionRT->setEulerAngles({0, 0, 0});
        directionImage->setFillAmount(0);
        hidePreview();
      }
      uiFinger->setPosition(mouse);
      // A release inside the dead zone leaves the aim open, measured from the same start.
      if (!pointer.held() && power > kDeadZone) {
        directionRT->object().setActive(false);
        hidePreview();
        const float strength = kMinStrength + (1 - kMinStrength) * power;
        player->jump(angle, strength);
        Sounds::play(world(), Sounds::Effect::Fling);
        ++flings_;
        if (hint_) {
          hint_->setActive(false);
          hint_ = nullptr;
          if (!Sandbox::of(world())) try {
              DataSerializer::SetData(kHintDoneKey, true, true);
            } catch (const std::exception&) {
              // Not stored: the hint shows again next time, which does no harm.
            }
        }
        inTouch = false;
        uiFinger->object().setActive(false);
      } else if (!pointer.held() && tryAgainShown()) {
        // A tap anywhere once "Try again" shows starts over; a drag still flings.
        startOver();
      }
    }
    // Per physics step, so the fling leaves at the step of the release at any frame rate.
    co_await hh::AfterPhysicsStep{};
  }
}

hh::Routine GameController::cameraLoop() {
  // Only the height follows the climber; x, z and the rotation stay as the scene set them.
  hh::Vec3 pos = mainCamera->transform().position();
  for (;;) {
    if (watched_) {
      followWatched();
    } else {
      pos.y = player->getPosition().y - kCameraBelow;
      mainCamera->transform().setPosition(pos);
    }
    co_await hh::NextFrame{};
  }
}

void GameController::spectate(const GameController& watched) {
  watched_ = &watched;
  for (hh::MeshRenderer* r : player->object().getComponentsInChildren<hh::MeshRenderer>())
    r->setEnabled(false);
  if (hint_) hint_->setActive(false);
}

void GameController::followWatched() {
  const hh::Camera& seen = watched_->activeCamera();
  mainCamera->transform().setPosition(seen.transform().position());
  mainCamera->transform().setRotation(seen.transform().rotation());
  mainCamera->fieldOfView = seen.fieldOfView;
}

hh::Routine GameController::liveCheckLoop() {
  for (;;) {
    const float x = player->getPosition().x;
    if (x < -kBandHalfWidth || x > kBandHalfWidth) break;
    co_await hh::NextFrame{};
  }
  player->die();
  keepBest();
  Sounds::play(world(), Sounds::Effect::Fall);
  mainCamera->object().setActive(false);
  fallCamera->object().setActive(true);
  for (;;) {
    if (player->getCenterRB()->velocity().length() < kRestSpeed) break;
    fallCamera->transform().setPosition(player->getPosition() + kFallCameraOffset);
    co_await hh::NextFrame{};
  }
}

hh::Routine GameController::retryLoop() {
  float lying = 0, dead = 0;
  bool offered = false;
  for (;;) {
    using S = PlayerController::State;
    const S s = player->state();
    const float dt = world().time().deltaTime;
    if (topReached_) {
      offered = false;
    } else if (s == S::Hanging) {
      // A fling from the ground that catches a rock climbs on: no need to start over.
      offered = false;
      lying = 0;
    } else if (s == S::Dead) {
      dead += dt;
      offered = offered || dead >= kRetryAfterFall;
    } else if (s != S::Resting) {
      // Come down at the foot of the wall, or anywhere else it cannot climb on from. A twitch
      // of the limbs once it has been offered does not take the button away again. Only the
      // speed in the wall's plane: the climber is held in it, and what pushes it out of the
      // plane shows as speed in depth that never moves it.
      const hh::Vec3 v = player->getCenterRB()->velocity();
      lying = std::sqrt(v.x * v.x + v.y * v.y) < kLyingSpeed ? lying + dt : 0;
      offered = offered || lying >= kLyingBeforeRetry;
    }
    if (offered != tryAgainShown()) {
      if (offered) keepBest();
      tryAgainButton->object().setActive(offered);
      fallBadge_->setActive(offered);
      if (offered)
        fallText_->setText(metres("Height ", height_) + "  ·  " + metres("best ", best_));
    }
    co_await hh::NextFrame{};
  }
}

}  // namespace handhold
