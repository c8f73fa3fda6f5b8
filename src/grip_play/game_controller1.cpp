// The grip level, in the order a pass of the main loop runs:
//   set-up (onStart); the break rule after each step (judgeGrips) and the fall; the main loop
//   and its steps: gauge, cursor, pick on press, drag and let go, the look of holds, strain line
//   and goal marker; the load (getCurrentForce); win and the buttons; the camera glide; the
//   report and trace. The parts each step hands its work to have files of their own.
#include "grip_play/game_controller1.h"

#include <algorithm>
#include <string>

#include "app/heart_look.h"
#include "app/progress.h"
#include "app/scene_loader.h"
#include "app/sounds.h"
#include "app/ui_build.h"
#include "easing/simple_easing.h"
#include "engine/assets/loader.h"
#include "engine/core/layers.h"
#include "engine/core/world.h"
#include "grip_play/constants.h"
#include "grip_play/goal_marker.h"
#include "grip_play/grip_physics.h"
#include "grip_play/grip_trace.h"

namespace handhold {

void GameController1::onStart() {
  hh::World& w = world();
  if (LevelData* inScene = w.findFirst<LevelData>()) {
    levelData = inScene;
    templateName_ = inScene->object().name();
  } else {
    SceneLoader::LevelCopy level = SceneLoader::instantiatePlayLevel(w);
    if (!level.root) return;
    levelData = level.root->getComponent<LevelData>();
    templateName_ = level.templateName;
  }
  const float step = w.time().fixedDeltaTime;
  forceValueLogs = LoadGauge(step);
  drag_ = LimbDrag(step);
  breakRule_ = BreakRule(step);

  gripList = w.findAll<Grip>();
  holds_ = w.findAll<Block>();
  fixToStartingHolds();
  for (Grip* g : gripList) g->onJointBreak().subscribe([this] { gripOnJointBreak(); });

  auto entry = std::make_shared<hh::EventTrigger::Entry>();
  entry->eventID = hh::EventType::PointerClick;
  entry->callback.push_back([this](const hh::PointerEventData& e) { nextScene(e); });
  evTriggerNext->triggers.push_back(entry);
  evTriggerRetry->triggers.push_back(entry);

  look_ = &HeartLook::attach(*heart, *heartImage, *heartOutlineImage);
  look_->show(0, 0);
  cue_.attach(*heart, *heartImage, *heartOutlineImage);

  tutorial = w.findFirst<Tutorial>();
  if (tutorial) tutorial->startTutorial(gripList);

  // First, so that each step's breaks are known before the main loop's pass.
  startRoutine(judgeGrips());
  startRoutine(mainLoop());
}

void GameController1::fixToStartingHolds() {
  std::vector<hh::SceneObject*> initBlocks = world().findWithTag("InitBlock");
  // A hand-edited level can leave these out; say so rather than fail somewhere inside.
  if (!gripList.empty() && initBlocks.empty())
    throw hh::AssetError(templateName_ +
                         ": no hold is tagged \"InitBlock\", so the climber has nowhere to start");
  for (hh::SceneObject* o : initBlocks)
    if (!o->getComponent<Block>())
      throw hh::AssetError(templateName_ + ": '" + o->name() +
                           "' is tagged \"InitBlock\" but is not a Block");
  for (Grip* g : gripList) {
    hh::SceneObject* best = initBlocks.at(0);
    float bestDistance = hh::distance(g->transform().position(), best->transform().position());
    for (size_t i = 1; i < initBlocks.size(); ++i) {
      float d = hh::distance(g->transform().position(), initBlocks[i]->transform().position());
      if (d < bestDistance) {
        bestDistance = d;
        best = initBlocks[i];
      }
    }
    Block& b = *best->getComponent<Block>();
    g->connectJoint(b);
    b.changeMaterial(true);
  }
}

hh::Routine GameController1::judgeGrips() {
  hh::PhysicsWorld& physics = hh::PhysicsWorld::of(world());
  for (;;) {
    co_await hh::AfterPhysicsStep{};
    if (isDead) co_return;
    std::vector<const Grip*> overloaded;
    for (const hh::PhysicsWorld::Overload& o : physics.overloadedJoints())
      if (o.joint)
        if (const Grip* g = o.joint->object().getComponent<Grip>();
            g && g->joint.get() == o.joint.get())
          overloaded.push_back(g);
    const bool holding = fixedLimbs() > 0 || drag_.held();
    const BreakRule::Verdict v = breakRule_.step(gripList, overloaded, holding);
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
  playerMask_ = hh::layers::bit(GripPhysics::kPickLayer);
  wallMask_ = hh::layers::bit(GripPhysics::kWallLayer);
  drag_.drop();
  for (;;) {
    if (isDead) co_return;
    if (!glideStarted_) glide_.rest(mainCamera->transform().position());
    showGauge();
    showCursor();
    if (pickOnPress() || dragHeld()) co_return;  // the level is won
    tutorialCoupling_.step(tutorial.get(), glide_.overBy(stepClock()), gripList);
    showHeldHolds();
    showMarks();
    co_await hh::AfterPhysicsStep{};
  }
}

void GameController1::showGauge() {
  gauge_ = getCurrentForce();
  const int band = forceValueLogs.band();
  static const hh::Color* const kColors[] = {&Constants::heartColor1, &Constants::heartColor2,
                                             &Constants::heartColor3};
  bandColor_ = *kColors[band];
  heartAnimator->setSpeed(LoadGauge::kBeatSpeeds[band]);
  heartImage->setColor(bandColor_);
  heartOutlineImage->setColor(bandColor_);
  look_->show(band, world().time().time);
  cue_.showHeart(stepClock());
  Sounds::heart(world(), band, gauge_);
}

void GameController1::showCursor() {
  const hh::PointerInput pointer = world().pointer().input(world().time().stepInput);
  const hh::Vec2 at = pointer.position();
  finger->setPosition(hh::Vec3{at.x, at.y, 0});
  hh::Color cursor = fingerImg->color();
  cursor.a = pointer.held() ? pressedAlpha : releasedAlpha;
  fingerImg->setColor(cursor);
}

hh::Ray GameController1::rayThrough(hh::Vec2 at) const {
  // The touch read in this pass came during the step just run: the camera as it stood when
  // that step began, the one the player saw.
  const double touchedAt = stepClock() - world().time().fixedDeltaTime;
  return glide_.rayAt(touchedAt, mainCamera->screenPointToRay(at),
                      mainCamera->transform().position());
}

Grip* GameController1::limbUnder(hh::Vec2 at) const {
  const hh::PhysicsWorld& physics = hh::PhysicsWorld::of(world());
  auto hit = physics.raycast(rayThrough(at), rayLength, playerMask_);
  Grip* candidate = hit ? hit->object->getComponent<Grip>() : nullptr;
  return candidate && TutorialCoupling::allows(tutorial.get(), *candidate) ? candidate : nullptr;
}

bool GameController1::pickOnPress() {
  const hh::PointerInput pointer = world().pointer().input(world().time().stepInput);
  if (!pointer.wentDown()) return false;
  const hh::Vec2 pressAt = pointer.downPosition();
  if (Grip* candidate = limbUnder(pressAt)) {
    if (drag_.held() && letGo()) return true;  // a limb still on its way lets go where it is
    candidate->disconnectJoint();
    candidate->rb->setKinematic(true);
    candidate->isCatch = true;
    drag_.pick(*candidate, grabOffsetAt(*candidate, pressAt));
    Sounds::play(world(), Sounds::Effect::PickUp);
    TutorialCoupling::picked(tutorial.get());
  }
  hh::Vec3 e = finger->eulerAngles();
  const float turn = finger->position().x < 0 ? cursorTurnLeft : cursorTurnRight;
  finger->setEulerAngles(hh::Vec3{e.x, turn, e.z});
  return false;
}

hh::Vec2 GameController1::grabOffsetAt(const Grip& g, hh::Vec2 at) const {
  const hh::Vec3 p = g.rb->position();
  auto hit = hh::PhysicsWorld::of(world()).raycast(rayThrough(at), rayLength, wallMask_);
  return hit ? hh::Vec2{p.x, p.y} - hh::Vec2{hit->point.x, hit->point.y} : hh::Vec2{};
}

bool GameController1::dragHeld() {
  Grip* held = drag_.held();
  if (!held) return false;
  const hh::PointerInput pointer = world().pointer().input(world().time().stepInput);
  held->updateCatch();
  if (!drag_.lifted() && !pointer.held()) drag_.lift();
  if (!drag_.lifted()) {
    const hh::PhysicsWorld& physics = hh::PhysicsWorld::of(world());
    if (auto hit = physics.raycast(rayThrough(pointer.position()), rayLength, wallMask_))
      drag_.aimAt(hh::Vec2{hit->point.x, hit->point.y});
  }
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
  tutorialCoupling_.letGo(world(), tutorial, g->block != nullptr);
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

bool GameController1::looksHeld(const Block& b) const {
  if (drag_.held() && drag_.held()->block.get() == &b) return true;
  for (const Grip* g : gripList)
    if (g->joint && g->joint->connectedBody() == b.rb.get()) return true;
  return false;
}

void GameController1::showHeldHolds() {
  // A hold may come and go in play: the world keeps its list of them, and holds_ keeps its room.
  holds_.clear();
  for (Block* b : world().componentsOf<Block>())
    if (b->isActiveAndEnabled()) holds_.push_back(b);
  for (Block* b : holds_) b->changeMaterial(looksHeld(*b));
  cue_.blinkHolds(stepClock());
}

void GameController1::showMarks() {
  if (strainLine) {
    const Grip* held = drag_.lifted() ? nullptr : drag_.held();
    const hh::Vec3 limb = held ? held->rb->position() : hh::Vec3{};
    strain_.show(*strainLine, held ? &limb : nullptr, drag_.target(), bandColor_);
  }
  if (goalMarker)
    goalMarkerShown_ = GoalMarker::show(*goalMarker, holds_, *mainCamera,
                                        static_cast<float>(world().screen().width),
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
  for (Grip* g : gripList) {
    g->disconnectJoint();
    if (g->block) g->block->changeMaterial(false);
    g->rb->setKinematic(false);
    g->isCatch = false;
  }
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
  // Read before the progression moves "PlayLevel" on; a level the scene held is none of the five.
  const bool fromTemplate = templateName_.rfind("LevelData/", 0) == 0;
  const bool advances = !levelData || levelData->advancesLevels;
  if (advances && fromTemplate && Progress::recordClear(world(), SceneLoader::playLevel()))
    for (hh::Text* t : uiSuccess->getComponentsInChildren<hh::Text>(true))
      if (t->object().name() == "Subtitle") t->setText(allClearedText);
  if (advances) SceneLoader::progressLevel(world());
  clearEffect->setActive(true);
  uiSuccess->setActive(true);
  isCleared = true;
  Sounds::play(world(), Sounds::Effect::Win);
  // The heart is calm once the level is won.
  forceValueLogs.calm();
  cue_.stop();
  gauge_ = 0;
  heartAnimator->setSpeed(LoadGauge::kBeatSpeeds[0]);
  heartImage->setColor(Constants::heartColor1);
  heartOutlineImage->setColor(Constants::heartColor1);
  look_->show(0, world().time().time);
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
