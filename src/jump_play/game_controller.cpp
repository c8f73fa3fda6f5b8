#include "jump_play/game_controller.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/pause_menu.h"
#include "app/sounds.h"
#include "app/ui_build.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "fade/fade.h"
#include "jump_play/fling_preview.h"
#include "jump_play/rock.h"

namespace handhold {

float GameController::fieldOfViewFor(int screenWidth, int screenHeight, float sceneValue) {
  if (screenWidth <= 0) return sceneValue;
  return screenHeight / screenWidth >= 2 ? kTallFieldOfView : sceneValue;
}

void GameController::onStart() {
  const hh::Screen& s = world().screen();
  mainCamera->fieldOfView = fieldOfViewFor(s.width, s.height, mainCamera->fieldOfView);
  hidePreview();
  if (tryAgainButton) {
    tryAgainButton->object().setActive(false);
    auto entry = std::make_shared<hh::EventTrigger::Entry>();
    entry->eventID = hh::EventType::PointerClick;
    entry->callback.push_back([this](const hh::PointerEventData&) {
      // The fade's overlay takes further taps, so a double tap reloads once.
      if (!Fade::IsFading()) Fade::LoadScene(world().scenes().activeIndex());
    });
    tryAgainButton->triggers.push_back(entry);
  }
  startRoutine(directionLoop());
  startRoutine(cameraLoop());
  startRoutine(liveCheckLoop());
  if (tryAgainButton) startRoutine(retryLoop());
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
}

void GameController::addTraceFields(hh::ReportFields& fields) const {
  addReportFields(fields);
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
    if (const auto* box = r->object().getComponent<hh::BoxCollider>()) f.setVec2("size", {box->size().x, box->size().y});
    rocks.push_back(std::move(f));
  }
  fields.setObjects("rocks", rocks);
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
  FlingPreview::path(FlingPreview::measure(*player), angle, strength, gravity, world().time().fixedDeltaTime,
                     kPreviewStepsPerDot, kPreviewDots, out);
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

bool GameController::pressOnButton(hh::Vec2 at) const { return ui_build::pressOnButton(world(), at); }

hh::Routine GameController::directionLoop() {
  hh::Vec3 startMousePos{};
  bool inTouch = false;
  float angle = 0;
  for (;;) {
    // The aim waits, open or not, while the game is paused.
    while (PauseMenu::isPaused(world())) co_await hh::NextFrame{};
    const hh::Pointer& pointer = world().pointer();
    const hh::Vec3 mouse{pointer.position().x, pointer.position().y, 0};
    // A press on a button ("Try again", "Pause") is the button's, not the start of an aim.
    if (!inTouch && pointer.held() && !pressOnButton(pointer.position())) {
      startMousePos = mouse;
      inTouch = true;
      directionRT->object().setActive(true);
      // The arrow stays where the climber was at the press; it does not follow the body.
      hh::Vec3 at = mainCamera->worldToScreenPoint(player->getPosition());
      directionRT->setPosition(hh::Vec3{at.x, at.y, 0});
      uiFinger->object().setActive(true);
    }
    if (inTouch) {
      const hh::Vec3 d = mouse - startMousePos;
      const float power = std::min(d.length() / kFullDrag, 1.0f);
      if (power > kDeadZone) {
        angle = std::atan2(d.y, d.x) * hh::kRadToDeg + 90;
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
        Sounds::play(Sounds::Effect::Fling);
        inTouch = false;
        uiFinger->object().setActive(false);
      }
    }
    co_await hh::NextFrame{};
  }
}

hh::Routine GameController::cameraLoop() {
  // Only the height follows the climber; x, z and the rotation stay as the scene set them.
  hh::Vec3 pos = mainCamera->transform().position();
  for (;;) {
    pos.y = player->getPosition().y - kCameraBelow;
    mainCamera->transform().setPosition(pos);
    co_await hh::NextFrame{};
  }
}

hh::Routine GameController::liveCheckLoop() {
  for (;;) {
    const float x = player->getPosition().x;
    if (x < -kBandHalfWidth || x > kBandHalfWidth) break;
    co_await hh::NextFrame{};
  }
  player->die();
  Sounds::play(Sounds::Effect::Fall);
  mainCamera->object().setActive(false);
  fallCamera->object().setActive(true);
  for (;;) {
    if (player->getCenterRB()->velocity().length() < kRestSpeed) break;
    fallCamera->transform().setPosition(player->getPosition() + kFallCameraOffset);
    co_await hh::NextFrame{};
  }
  fallFollowed_ = true;
}

hh::Routine GameController::retryLoop() {
  float still = 0;
  bool offered = false;
  for (;;) {
    using S = PlayerController::State;
    const S s = player->state();
    if (s == S::Hanging) {
      // A fling from the ground that catches a rock climbs on: no need to start over.
      offered = false;
      still = 0;
    } else if (s != S::Dead) {
      // Lying at the foot of the wall, or anywhere else it cannot climb on from. A twitch of the
      // limbs once it has been offered does not take the button away again.
      // Only the speed in the wall's plane: the climber is held in it, and what pushes it out of
      // the plane shows as speed in depth that never moves it.
      const hh::Vec3 v = player->getCenterRB()->velocity();
      still = std::hypot(v.x, v.y) < kRestSpeed ? still + world().time().deltaTime : 0;
      offered = offered || still >= kRestBeforeRetry;
    }
    offered = offered || fallFollowed_;
    if (offered != tryAgainShown()) tryAgainButton->object().setActive(offered);
    co_await hh::NextFrame{};
  }
}

}  // namespace handhold
