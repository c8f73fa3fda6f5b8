#include "jump_play/game_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"

namespace handhold {

float GameController::fieldOfViewFor(int screenWidth, int screenHeight, float sceneValue) {
  if (screenWidth <= 0) return sceneValue;
  return screenHeight / screenWidth >= 2 ? kTallFieldOfView : sceneValue;
}

void GameController::onStart() {
  const hh::Screen& s = world().screen();
  mainCamera->fieldOfView = fieldOfViewFor(s.width, s.height, mainCamera->fieldOfView);
  startRoutine(directionLoop());
  startRoutine(cameraLoop());
  startRoutine(liveCheckLoop());
}

void GameController::addReportFields(hh::ReportFields& fields) const {
  if (fallCamera && fallCamera->object().activeSelf())
    fields.setString("camera", "fall");
  else if (mainCamera && mainCamera->object().activeSelf())
    fields.setString("camera", "main");
}

hh::Routine GameController::directionLoop() {
  hh::Vec3 startMousePos{};
  bool inTouch = false;
  float angle = 0;
  for (;;) {
    const hh::Pointer& pointer = world().pointer();
    const hh::Vec3 mouse{pointer.position().x, pointer.position().y, 0};
    if (!inTouch && pointer.held()) {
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
      } else {
        directionRT->setEulerAngles({0, 0, 0});
        directionImage->setFillAmount(0);
      }
      uiFinger->setPosition(mouse);
      // A release inside the dead zone leaves the aim open, measured from the same start.
      if (!pointer.held() && power > kDeadZone) {
        directionRT->object().setActive(false);
        const float strength = kMinStrength + (1 - kMinStrength) * power;
        player->jump(angle, strength);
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
  mainCamera->object().setActive(false);
  fallCamera->object().setActive(true);
  for (;;) {
    if (player->getCenterRB()->velocity().length() < kRestSpeed) co_return;
    fallCamera->transform().setPosition(player->getPosition() + kFallCameraOffset);
    co_await hh::NextFrame{};
  }
}

}  // namespace handhold
