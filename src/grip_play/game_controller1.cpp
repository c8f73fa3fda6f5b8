// The grip level, in the order a pass of the main loop runs:
//   set-up (onStart); the main loop and its steps: gauge, cursor, pick on press, drag and
//   let go, the look of holds, strain line and goal marker, the break rule; the held limb's
//   motion (dragSpeedAt, stepHeldTowardTarget, letGo); the tutorial's step end; the load
//   (getCurrentForce); fall, win and the buttons; the camera glide; the report and trace.
#include "grip_play/game_controller1.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "app/heart_look.h"
#include "app/progress.h"
#include "app/sandbox.h"
#include "app/scene_loader.h"
#include "app/sounds.h"
#include "app/ui_build.h"
#include "easing/simple_easing.h"
#include "engine/assets/loader.h"
#include "engine/core/layers.h"
#include "engine/core/world.h"
#include "grip_play/climb_race.h"
#include "grip_play/climb_recorder.h"
#include "grip_play/constants.h"
#include "store/data_serializer.h"

namespace handhold {

void GameController1::onStart() {
  hh::World& w = world();
  // First: the clock counts every step of the level, and a watched climb picks its level.
  object().addComponent<ClimbRecorder>();
  object().addComponent<ClimbRace>();
  if (LevelData* inScene = w.findFirst<LevelData>()) {
    levelData = inScene;
    templateName_ = inScene->object().name();
  } else {
    SceneLoader::LevelCopy level = SceneLoader::instantiatePlayLevel(w);
    if (!level.root) return;
    levelData = level.root->getComponent<LevelData>();
    templateName_ = level.templateName;
  }

  gripList = w.findAll<Grip>();
  holds_ = w.findAll<Block>();
  std::vector<hh::SceneObject*> initBlocks = w.findWithTag("InitBlock");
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
  for (Grip* g : gripList) g->onJointBreak().subscribe([this] { gripOnJointBreak(); });

  auto entry = std::make_shared<hh::EventTrigger::Entry>();
  entry->eventID = hh::EventType::PointerClick;
  entry->callback.push_back([this](const hh::PointerEventData& e) { nextScene(e); });
  evTriggerNext->triggers.push_back(entry);
  evTriggerRetry->triggers.push_back(entry);

  look_ = &HeartLook::attach(*heart, *heartImage, *heartOutlineImage);
  look_->show(0, 0);

  tutorial = w.findFirst<Tutorial>();
  if (tutorial) tutorial->startTutorial(gripList);

  startRoutine(mainLoop());
}

hh::Routine GameController1::mainLoop() {
  playerMask_ = hh::layers::bit(hh::layers::nameToLayer("Player"));
  wallMask_ = hh::layers::bit(hh::layers::nameToLayer("Touch"));
  held_ = nullptr;
  for (;;) {
    if (isDead) co_return;
    showGauge();
    showCursor();
    if (pickOnPress() || dragHeld()) co_return;  // the level is won
    showHeldHolds();
    showStrainLine();
    showGoalMarker();
    allowBreaks(redCount_ >= std::lround(breakWarnSeconds / world().time().fixedDeltaTime));
    co_await hh::AfterPhysicsStep{};
  }
}

void GameController1::showCursor() {
  const hh::Pointer& pointer = world().pointer();
  const hh::Vec2 at = pointer.position();
  finger->setPosition(hh::Vec3{at.x, at.y, 0});
  hh::Color cursor = fingerImg->color();
  cursor.a = pointer.held() ? pressedAlpha : releasedAlpha;
  fingerImg->setColor(cursor);
}

Grip* GameController1::limbUnder(hh::Vec2 at) const {
  const hh::PhysicsWorld& physics = hh::PhysicsWorld::of(world());
  Grip* candidate = nullptr;
  // A press on a button (the pause button) is the button's, whatever limb lies behind it.
  if (ui_build::pressOnButton(world(), at)) return nullptr;
  if (auto hit = physics.raycast(mainCamera->screenPointToRay(at), rayLength, playerMask_))
    candidate = hit->object->getComponent<Grip>();
  if (candidate && tutorial && tutorial->grip && tutorial->grip->position != candidate->position)
    return nullptr;
  return candidate;
}

bool GameController1::pickOnPress() {
  const hh::Pointer& pointer = world().pointer();
  if (!pointer.wentDown()) return false;
  const hh::Vec2 pressAt = pointer.downPosition();
  if (Grip* candidate = limbUnder(pressAt)) {
    if (held_ && letGo()) return true;  // a limb still on its way lets go where it is
    held_ = candidate;
    heldSpeed_ = 0;
    releasing_ = false;
    grabOffset_ = grabOffsetAt(pressAt);
    candidate->disconnectJoint();
    candidate->rb->setKinematic(true);
    candidate->isCatch = true;
    Sounds::play(world(), Sounds::Effect::PickUp);
    if (tutorial) tutorial->stopTutorial();
  }
  hh::Vec3 e = finger->eulerAngles();
  finger->setEulerAngles(hh::Vec3{e.x, finger->position().x < 0 ? -75.0f : 1.0f, e.z});
  return false;
}

bool GameController1::dragHeld() {
  if (!held_) return false;
  const hh::Pointer& pointer = world().pointer();
  held_->updateCatch();
  if (!releasing_ && !pointer.held()) {
    releasing_ = true;
    releaseTime_ = static_cast<float>(world().time().time);
  }
  if (!releasing_) {
    const hh::PhysicsWorld& physics = hh::PhysicsWorld::of(world());
    if (auto hit =
            physics.raycast(mainCamera->screenPointToRay(pointer.position()), rayLength, wallMask_))
      target_ = hh::Vec2{hit->point.x, hit->point.y} + grabOffset_;
  }
  // A limb the strain has stopped lets go where it is once the finger is off, or the
  // climber would be pulled on with no finger on the screen to stop it.
  const bool arrived = stepHeldTowardTarget();
  const bool overdue =
      static_cast<float>(world().time().time) - releaseTime_ >= releaseTravelSeconds;
  if (!releasing_ || !(arrived || heldSpeed_ == 0 || overdue)) return false;
  held_->updateCatch();
  return letGo();
}

void GameController1::showGauge() {
  const float load = getCurrentForce();
  hh::Color band = Constants::heartColor1;
  float speed = 1;
  band_ = 0;
  if (load > 0.35f) {
    band = Constants::heartColor3;
    speed = 3;
    band_ = 2;
  } else if (load > 0.2f) {
    band = Constants::heartColor2;
    speed = 2;
    band_ = 1;
  }
  gauge_ = load;
  redCount_ += (band_ == 2) - redSteps_[redAt_];
  redSteps_[redAt_] = band_ == 2;
  redAt_ = (redAt_ + 1) % redSteps_.size();
  bandColor_ = band;
  heartAnimator->setSpeed(speed);
  heartImage->setColor(band);
  heartOutlineImage->setColor(band);
  look_->show(band_, world().time().time);
  Sounds::heart(world(), band_, load);
}

void GameController1::showStrainLine() {
  if (!strainLine) return;
  hh::Vec2 from{}, gap{};
  if (held_ && !releasing_) {
    const hh::Vec3 p = held_->rb->position();
    from = {p.x, p.y};
    gap = target_ - from;
  }
  const float length = gap.length();
  strainLine->setActive(length > strainLineFrom);
  if (length <= strainLineFrom) return;
  hh::Transform& t = strainLine->transform();
  const hh::Vec3 limb = held_->rb->position();
  t.setPosition(hh::Vec3{from.x + gap.x / 2, from.y + gap.y / 2, limb.z - 0.08f});
  t.setEulerAngles(hh::Vec3{0, 0, std::atan2(gap.y, gap.x) * 57.29578f});
  t.setLocalScale(hh::Vec3{length, 0.025f, 0.01f});
  if (auto* mr = strainLine->getComponent<hh::MeshRenderer>()) {
    if (!strainMat_) strainMat_ = hh::Material::create(hh::Material::Shader::Unlit, bandColor_);
    strainMat_->color = bandColor_;
    mr->setMaterial(strainMat_);
  }
}

void GameController1::showGoalMarker() {
  if (!goalMarker) return;
  const Block* goal = nullptr;
  for (const Block* b : holds_)
    if (b->isGoal) goal = b;
  bool above = false;
  hh::Vec3 at{};
  if (goal) {
    at = goal->transform().position();
    const hh::Vec3 top = mainCamera->worldToScreenPoint(at + hh::Vec3{0, goalFlagHeight, 0});
    const float height = static_cast<float>(world().screen().height);
    above = top.y > height;
    // Beside the hold, toward the middle, so it never covers the hold itself.
    const float width = static_cast<float>(world().screen().width);
    const float x = top.x + (top.x > width / 2 ? -goalMarkerAside : goalMarkerAside);
    at = hh::Vec3{std::clamp(x, 60.0f, width - 60.0f), height - goalMarkerBelowTop, 0};
  }
  goalMarker->object().setActive(above);
  if (above) goalMarker->setPosition(at);
}

bool GameController1::looksHeld(const Block& b) const {
  if (held_ && held_->block.get() == &b) return true;
  for (const Grip* g : gripList)
    if (g->joint && g->joint->connectedBody() == b.rb.get()) return true;
  return false;
}

void GameController1::showHeldHolds() {
  holds_ = world().findAll<Block>();  // a hold may come and go in play
  for (Block* b : holds_) b->changeMaterial(looksHeld(*b));
}

void GameController1::allowBreaks(bool allowed) {
  for (Grip* g : gripList)
    if (g->joint) g->joint->setBreakHeldBack(!allowed);
}

hh::Vec2 GameController1::grabOffsetAt(hh::Vec2 at) {
  hh::Vec3 p = held_->rb->position();
  target_ = hh::Vec2{p.x, p.y};
  auto hit =
      hh::PhysicsWorld::of(world()).raycast(mainCamera->screenPointToRay(at), rayLength, wallMask_);
  return hit ? target_ - hh::Vec2{hit->point.x, hit->point.y} : hh::Vec2{};
}

float GameController1::dragSpeedAt(float load, float redSeconds) {
  const float ease = std::clamp((holdFrom - load) / (holdFrom - easeFrom), 0.0f, 1.0f);
  return std::max(dragSpeed * ease, redSeconds >= warnSeconds ? strainedDragSpeed : 0.0f);
}

bool GameController1::stepHeldTowardTarget() {
  hh::Vec3 p = held_->rb->position();
  hh::Vec2 toTarget = target_ - hh::Vec2{p.x, p.y};
  const float dt = world().time().fixedDeltaTime;
  // On fewer than three holds the climber swings at the least pull and its load with it: the
  // limb goes slower, and by the highest of the last few samples, not by a dip between peaks.
  int fixed = 0;
  for (const Grip* g : gripList) fixed += g->joint ? 1 : 0;
  const bool sparse = fixed < 3;
  const auto recent = std::min<std::ptrdiff_t>(throttleSamples, std::ssize(forceValueLogs));
  const float load = sparse ? *std::max_element(forceValueLogs.end() - recent, forceValueLogs.end())
                            : forceValueLogs.back();
  // No creep once the finger is off: nothing on the screen would stop it.
  const float redSeconds = releasing_ ? 0.0f : static_cast<float>(redCount_) * dt;
  const float speed = dragSpeedAt(load, redSeconds) * (sparse ? sparseSpeedShare : 1.0f);
  const float distance = toTarget.length();
  // It gathers speed and brakes at the same bounded rate, so a limb arrives the same way
  // after a quick swipe as after a slow one, and never stops dead at full speed.
  const float braking = std::sqrt(2 * dragAccel * distance);
  heldSpeed_ = std::min({speed, heldSpeed_ + dragAccel * dt, braking});
  const float maxStep = heldSpeed_ * dt;
  if (distance > maxStep) toTarget = toTarget * (maxStep / distance);
  held_->rb->setPosition(hh::Vec3{p.x + toTarget.x, p.y + toTarget.y, p.z});
  held_->transform().setLocalRotation(held_->defaultRot);
  return distance <= maxStep;
}

bool GameController1::letGo() {
  startRoutine(moveCamera());
  Grip* g = held_;
  endTutorialStep(g->block != nullptr);
  if (g->block) {
    Block& b = *g->block;
    g->connectJoint(b);
    Sounds::play(world(), Sounds::Effect::ReleaseOnHold);
    if (b.isGoal) {
      // The heart stops with the loop; a break after the win costs nothing.
      allowBreaks(true);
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
  held_ = nullptr;
  releasing_ = false;
  return false;
}

void GameController1::endTutorialStep(bool onAHold) {
  if (!tutorial) return;
  if (!onAHold) {
    tutorial->repeatStep();  // shown again once the camera rests, its limb free to pick
  } else if (tutorial->isEnd) {
    world().destroy(*tutorial);
    tutorial.reset();
  }
}

float GameController1::getCurrentForce() {
  float maxForce = 0, maxTorque = 0;
  for (Grip* g : gripList) {
    if (!g->joint) continue;
    float f = g->joint->currentForce().length();
    if (f > maxForce) maxForce = f;
    float t = g->joint->currentTorque().length();
    if (t > maxTorque) maxTorque = t;
  }
  float sample =
      std::max(maxForce / Constants::jointForceLimit, maxTorque / Constants::jointTorqueLimit);
  forceValueLogs.push_back(sample);
  if (forceValueLogs.size() > forceWindow) forceValueLogs.erase(forceValueLogs.begin());
  // The window's peak, not its mean: the heart shows the load a grip really takes, which a
  // mean of the window hid behind the quiet steps around a spike.
  return *std::max_element(forceValueLogs.begin(), forceValueLogs.end());
}

void GameController1::gripOnJointBreak() {
  for (Grip* g : gripList) {
    g->disconnectJoint();
    if (g->block) g->block->changeMaterial(false);
    g->rb->setKinematic(false);
    g->isCatch = false;
  }
  isDead = true;
  held_ = nullptr;
  showHeldHolds();
  showStrainLine();
  heart->setActive(false);
  Sounds::play(world(), Sounds::Effect::GripBreak);
  Sounds::play(world(), Sounds::Effect::Fall);
  if (!isCleared) levelFail();
}

void GameController1::levelClear() {
  // Read before the progression moves "PlayLevel" on; a level the scene held is none of the five.
  const bool fromTemplate = templateName_.rfind("LevelData/", 0) == 0;
  if (fromTemplate && !Sandbox::of(world()) && Progress::recordClear(SceneLoader::playLevel()))
    for (hh::Text* t : uiSuccess->getComponentsInChildren<hh::Text>(true))
      if (t->object().name() == "Subtitle") t->setText(allClearedText);
  SceneLoader::progressLevel(world());
  clearEffect->setActive(true);
  uiSuccess->setActive(true);
  isCleared = true;
  Sounds::play(world(), Sounds::Effect::Win);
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
  co_await SimpleEasing::WaitForEasing(
      [&](float v) { cam.setPosition(hh::lerpClamped(from, to, v)); }, cameraMoveSeconds,
      SimpleEasing::QuartOut, false);
  if (tutorial) tutorial->startTutorial(gripList);
}

namespace {

// A key file the store cannot read shows as "unreadable" rather than ending the report.
// Read afresh from the file, not the cache, so a failed save shows as what is really stored.
void reportLevelKey(hh::ReportFields& fields, const char* key) {
  if (std::optional<int32_t> stored = SceneLoader::storedLevelKey(key))
    fields.setInt(key, *stored);
  else
    fields.setString(key, "unreadable");
}

}  // namespace

void GameController1::addReportFields(hh::ReportFields& fields) const {
  fields.setString("template", templateName_);
  fields.setString("outcome", isCleared ? "cleared" : (isDead ? "fallen" : "playing"));
  reportLevelKey(fields, SceneLoader::DataKey::CurrentLevel);
  reportLevelKey(fields, SceneLoader::DataKey::PlayLevel);
}

const char* GameController1::limbName(Grip::Position p) {
  switch (p) {
    case Grip::Position::LeftHand:
      return "LH";
    case Grip::Position::RightHand:
      return "RH";
    case Grip::Position::LeftFoot:
      return "LF";
    case Grip::Position::RightFoot:
      return "RF";
  }
  return "?";
}

void GameController1::addTraceFields(hh::ReportFields& fields) const {
  static const char* const kBands[] = {"green", "amber", "red"};
  fields.setString("outcome", isCleared ? "cleared" : (isDead ? "fallen" : "playing"));
  fields.setNumber("gauge", gauge_);
  fields.setString("band", kBands[band_]);
  fields.setString("heart", HeartLook::markName(band_));
  if (held_)
    fields.setString("held", limbName(held_->position));
  else
    fields.setJson("held", "null");
  fields.setBool("strain", strainLine && strainLine->activeSelf());
  fields.setBool("goalMarker", goalMarker && goalMarker->object().activeSelf());
  // The limb the tutorial's step shows, while one shows.
  if (tutorial && tutorial->tutorialCanvas && tutorial->tutorialCanvas->enabled() && tutorial->grip)
    fields.setString("tutorial", limbName(tutorial->grip->position));
  else
    fields.setJson("tutorial", "null");
  if (!mainCamera) return;
  auto screenOf = [&](hh::Vec3 p) {
    hh::Vec3 s = mainCamera->worldToScreenPoint(p);
    return hh::Vec2{s.x, s.y};
  };
  hh::ReportFields grips;
  for (const Grip* g : gripList)
    grips.setVec2(limbName(g->position), screenOf(g->transform().position()));
  fields.setJson("grips", grips.json());
  std::vector<hh::ReportFields> holds;
  holds.reserve(holds_.size());
  for (const Block* b : holds_) {
    hh::ReportFields& h = holds.emplace_back();
    h.setString("name", b->object().name());
    h.setVec2("screen", screenOf(b->transform().position()));
    h.setBool("goal", b->isGoal);
    // What the screen shows, so a trace catches a hold left looking held.
    h.setBool("held", b->meshRenderer && b->meshRenderer->material() == b->gripMat);
  }
  fields.setObjects("holds", holds);
}

}  // namespace handhold
