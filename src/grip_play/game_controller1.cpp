// The grip level: set-up; the break rule after each step and the fall; the main loop (gauge,
// cursor, pick, drag and let go, holds, marks); the load; win, buttons, the glide; the trace.
#include "grip_play/game_controller1.h"

#include <algorithm>
#include <optional>
#include <string>

#include "app/heart_look.h"
#include "app/scene_loader.h"
#include "app/sounds.h"
#include "easing/simple_easing.h"
#include "engine/core/world.h"
#include "grip_play/climb_race.h"
#include "grip_play/climb_recorder.h"
#include "grip_play/constants.h"
#include "grip_play/cursor.h"
#include "grip_play/goal_marker.h"
#include "grip_play/grip_trace.h"
#include "grip_play/hold_look.h"
#include "grip_play/level_setup.h"

namespace handhold {

void GameController1::onStart() {
  hh::World& w = world();
  // First: the clock counts every step of the level, and a watched climb picks its level.
  object().addComponent<ClimbRecorder>();
  object().addComponent<ClimbRace>();
  const LevelInPlay level = findOrCopyLevel(w);
  if (!level.data) return;
  levelData = level.data;
  templateName_ = level.templateName;
  const float step = w.time().fixedDeltaTime;
  forceValueLogs = LoadGauge(step);
  drag_ = LimbDrag(step);
  breakRule_ = BreakRule(step);

  gripList = w.findAll<Grip>();
  holds_ = w.findAll<Block>();
  fixToStartingHolds(w, gripList, templateName_);
  for (Grip* g : gripList) g->onJointBreak().subscribe([this] { gripOnJointBreak(); });

  shareOneClick(*evTriggerNext, *evTriggerRetry,
                [this](const hh::PointerEventData& e) { nextScene(e); });

  look_ = &HeartLook::attach(*heart, *heartImage, *heartOutlineImage);
  look_->show(0, 0);
  cue_.attach(*heart, *heartImage, *heartOutlineImage);

  tutorial = w.findFirst<Tutorial>();
  if (tutorial) tutorial->startTutorial(gripList);

  // First, so that each step's breaks are known before the main loop's pass.
  startRoutine(judgeGrips());
  startRoutine(mainLoop());
}

hh::Routine GameController1::judgeGrips() {
  hh::PhysicsWorld& physics = hh::PhysicsWorld::of(world());
  for (;;) {
    co_await hh::AfterPhysicsStep{};
    if (isDead) co_return;
    const bool holding = fixedLimbs() > 0 || drag_.held();
    const BreakRule::Verdict v =
        breakRule_.step(gripList, BreakRule::overloadedGrips(physics), holding);
    if (isCleared) {
      cue_.stop();  // the heart is calm once the level is won
    } else {
      cue_.step(world(), v.over, world().time().fixedDeltaTime);
    }
    if (!v.breaking.empty()) {
      Grip& g = *v.breaking.front();  // its fall drops every other grip
      physics.breakJoint(*g.joint, g.joint->currentForce().length());
    } else if (v.deadEnd && !isCleared) {
      fall(false);
    }
  }
}

hh::Routine GameController1::mainLoop() {
  drag_.drop();
  for (;;) {
    // Touches come with the physics steps: a pass at set-up, before the first step, would read
    // the whole first frame's, as many as its length holds.
    co_await hh::AfterPhysicsStep{};
    if (isDead) co_return;
    if (!glideStarted_) glide_.rest(mainCamera->transform().position());
    showGauge();
    cursor_.follow(*finger, *fingerImg, world().pointer().input(world().time().stepInput));
    if (pickOnPress() || dragHeld()) co_return;  // the level is won
    tutorialCoupling_.step(tutorial.get(), glide_.overBy(stepClock()), gripList);
    showHeldHolds();
    showMarks();
  }
}

void GameController1::showGauge() {
  gauge_ = getCurrentForce();
  showBand(forceValueLogs.band());
  cue_.showHeart(stepClock());
  Sounds::heart(world(), forceValueLogs.band(), gauge_);
}

void GameController1::showBand(int band) {
  static const hh::Color* const kColors[] = {&Constants::heartColor1, &Constants::heartColor2,
                                             &Constants::heartColor3};
  bandColor_ = *kColors[band];
  heartAnimator->setSpeed(LoadGauge::kBeatSpeeds[band]);
  heartImage->setColor(bandColor_);
  heartOutlineImage->setColor(bandColor_);
  look_->show(band, world().time().time);
}

TouchRays GameController1::touch() const {
  return TouchRays(world(), *mainCamera, glide_);
}

Grip* GameController1::limbUnder(hh::Vec2 at) const {
  Grip* candidate = touch().limbAt(at);
  return candidate && TutorialCoupling::allows(tutorial.get(), *candidate) ? candidate : nullptr;
}

bool GameController1::pickOnPress() {
  const hh::PointerInput pointer = world().pointer().input(world().time().stepInput);
  if (!pointer.wentDown()) return false;
  const hh::Vec2 pressAt = pointer.downPosition();
  if (Grip* candidate = limbUnder(pressAt)) {
    if (drag_.held() && letGo()) return true;  // a limb still on its way lets go where it is
    Block* from = candidate->joint && candidate->joint->connectedBody()
                      ? candidate->joint->connectedBody()->object().getComponent<Block>()
                      : nullptr;
    candidate->disconnectJoint();
    candidate->rb->setKinematic(true);
    candidate->isCatch = true;
    if (from) candidate->pickedFrom(*from);
    drag_.pick(*candidate, grabOffsetAt(*candidate, pressAt), from);
    Sounds::play(world(), Sounds::Effect::PickUp);
    TutorialCoupling::picked(tutorial.get());
  }
  Cursor::turnAfterPress(*finger);
  return false;
}

hh::Vec2 GameController1::grabOffsetAt(const Grip& g, hh::Vec2 at) const {
  const hh::Vec3 p = g.rb->position();
  const std::optional<hh::Vec2> wall = touch().wallAt(at);
  return wall ? hh::Vec2{p.x, p.y} - *wall : hh::Vec2{};
}

bool GameController1::dragHeld() {
  Grip* held = drag_.held();
  if (!held) return false;
  const hh::PointerInput pointer = world().pointer().input(world().time().stepInput);
  held->updateCatch();
  if (!drag_.lifted() && !pointer.held()) drag_.lift();
  if (!drag_.lifted())
    if (const std::optional<hh::Vec2> wall = touch().wallAt(pointer.position())) drag_.aimAt(*wall);
  const bool arrived = drag_.step(forceValueLogs, fixedLimbs(), cue_.showing());
  if (!drag_.dueToLetGo(arrived)) return false;
  held->updateCatch();
  return letGo();
}

int GameController1::fixedLimbs() const {
  int fixed = 0;
  for (const Grip* g : gripList) fixed += g->joint ? 1 : 0;
  return fixed;
}

bool GameController1::letGo() {
  startRoutine(moveCamera());
  Grip* g = drag_.held();
  // Set back on the hold it left (a tap), the limb has not made its step's move.
  tutorialCoupling_.letGo(world(), tutorial, g->block && g->block.get() != drag_.pickedFrom());
  if (g->block) {
    Block& b = *g->block;
    g->connectJoint(b);
    Sounds::play(world(), Sounds::Effect::ReleaseOnHold);
    if (b.isGoal) {
      showHeldHolds();
      levelClear();
      return true;
    }
  } else {
    Sounds::play(world(), Sounds::Effect::ReleaseOverNothing);
  }
  g->rb->setKinematic(false);
  g->isCatch = false;
  g->forgetNearHolds();
  drag_.drop();
  return false;
}

void GameController1::showHeldHolds() {
  collectHolds(world(), holds_);  // a hold may come and go in play
  handhold::showHeldHolds(holds_, gripList, drag_.held());
  cue_.blinkHolds(stepClock());
}

void GameController1::showMarks() {
  if (strainLine) {
    const Grip* held = drag_.lifted() ? nullptr : drag_.held();
    const hh::Vec3 limb = held ? held->rb->position() : hh::Vec3{};
    strain_.show(*strainLine, held ? &limb : nullptr, drag_.target(), bandColor_);
  }
  if (goalMarker)
    GoalMarker::show(*goalMarker, holds_, *mainCamera, static_cast<float>(world().screen().width),
                     static_cast<float>(world().screen().height));
}

float GameController1::getCurrentForce() {
  return forceValueLogs.add(LoadGauge::sampleOf(gripList));
}

void GameController1::gripOnJointBreak() {
  fall(true);
}

void GameController1::fall(bool gripBroke) {
  if (isDead) return;
  for (Grip* g : gripList) g->dropFromWall();
  isDead = true;
  drag_.drop();
  showHeldHolds();
  showMarks();
  // The heart stays for the frame of the fall, with the cue of a break, so the player sees
  // what broke.
  startRoutine(hideHeartNextFrame());
  if (gripBroke) Sounds::play(world(), Sounds::Effect::GripBreak);
  Sounds::play(world(), Sounds::Effect::Fall);
  if (!isCleared) levelFail();
}

hh::Routine GameController1::hideHeartNextFrame() {
  co_await hh::NextFrame{};
  cue_.stop();
  heart->setActive(false);
}

void GameController1::levelClear() {
  recordWin(world(), templateName_, levelData.get(), *uiSuccess);
  clearEffect->setActive(true);
  uiSuccess->setActive(true);
  isCleared = true;
  Sounds::play(world(), Sounds::Effect::Win);
  // The heart is calm once the level is won.
  forceValueLogs.calm();
  cue_.stop();
  gauge_ = 0;
  showBand(0);
}

void GameController1::levelFail() {
  uiFail->setActive(true);
}

void GameController1::nextScene(const hh::PointerEventData&) {
  SceneLoader::loadNext(world());
}

hh::Routine GameController1::moveCamera() {
  hh::Transform& cam = mainCamera->transform();
  const hh::Vec3 from = cam.position();
  hh::Vec3 to = from;
  to.y = playerCenterRB->position().y;
  // The drag's rays go by the same glide on the physics clock (CameraGlide).
  glide_.start(stepClock(), to.y);
  glideStarted_ = true;
  co_await SimpleEasing::WaitForEasing(
      [&](float v) { cam.setPosition(hh::lerpClamped(from, to, v)); }, CameraGlide::kGlideSeconds,
      SimpleEasing::QuartOut, false);
}

void GameController1::addReportFields(hh::ReportFields& fields) const {
  addGripReport(fields, templateName_, isCleared, isDead);
}

void GameController1::addTraceFields(hh::ReportFields& fields) const {
  GripFrame f;
  f.cleared = isCleared;
  f.dead = isDead;
  f.gauge = gauge_;
  f.band = forceValueLogs.band();
  f.held = drag_.held();
  f.strain = strainLine && strainLine->activeSelf();
  f.goalMarker = goalMarker && goalMarker->object().activeSelf();
  f.breaking = cue_.showing();
  f.tutorial = tutorial.get();
  f.camera = mainCamera.get();
  f.grips = &gripList;
  f.holds = &holds_;
  addGripTrace(fields, f);
}

}  // namespace handhold
