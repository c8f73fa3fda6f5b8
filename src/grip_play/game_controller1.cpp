#include "grip_play/game_controller1.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>
#include <string>

#include "app/heart_look.h"
#include "app/pause_menu.h"
#include "app/progress.h"
#include "app/scene_loader.h"
#include "app/sounds.h"
#include "app/ui_build.h"
#include "easing/simple_easing.h"
#include "engine/assets/loader.h"
#include "engine/core/layers.h"
#include "engine/core/world.h"
#include "grip_play/constants.h"
#include "store/data_serializer.h"

namespace handhold {

void GameController1::onStart() {
  hh::World& w = world();
  if (LevelData* inScene = w.findFirst<LevelData>()) {
    levelData = inScene;
    templateName_ = inScene->object().name();
  } else {
    std::shared_ptr<const hh::Template> tmpl = SceneLoader::getLevelResData();
    if (!tmpl) return;
    hh::SceneObject& root = hh::assets::instantiate(w, *tmpl);
    levelData = root.getComponent<LevelData>();
    templateName_ = SceneLoader::levelResourcePath(SceneLoader::playLevel());
  }

  gripList = w.findAll<Grip>();
  holds_ = w.findAll<Block>();
  std::vector<hh::SceneObject*> initBlocks = w.findWithTag("InitBlock");
  // A hand-edited level can leave these out; say so rather than fail somewhere inside.
  if (!gripList.empty() && initBlocks.empty())
    throw hh::AssetError(templateName_ + ": no hold is tagged \"InitBlock\", so the climber has nowhere to start");
  for (hh::SceneObject* o : initBlocks)
    if (!o->getComponent<Block>())
      throw hh::AssetError(templateName_ + ": '" + o->name() + "' is tagged \"InitBlock\" but is not a Block");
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
  const uint32_t playerMask = hh::layers::bit(hh::layers::nameToLayer("Player"));
  const uint32_t wallMask = hh::layers::bit(hh::layers::nameToLayer("Touch"));
  held_ = nullptr;
  hh::PhysicsWorld& physics = hh::PhysicsWorld::of(world());
  hh::Pointer& pointer = world().pointer();

  for (;;) {
    if (isDead) co_return;

    float load = getCurrentForce();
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
    heartAnimator->setSpeed(speed);
    heartImage->setColor(band);
    heartOutlineImage->setColor(band);
    look_->show(band_, world().time().time);
    Sounds::heart(world(), band_, load);

    hh::Vec2 at = pointer.position();
    finger->setPosition(hh::Vec3{at.x, at.y, 0});
    hh::Color cursor = fingerImg->color();
    cursor.a = pointer.held() ? pressedAlpha : releasedAlpha;
    fingerImg->setColor(cursor);

    if (pointer.wentDown()) {
      const hh::Vec2 pressAt = pointer.downPosition();
      Grip* candidate = nullptr;
      // A press on a button (the pause button) is the button's, whatever limb lies behind it.
      const bool onButton = ui_build::pressOnButton(world(), pressAt);
      if (auto hit = onButton ? std::nullopt : physics.raycast(mainCamera->screenPointToRay(pressAt), rayLength, playerMask))
        candidate = hit->object->getComponent<Grip>();
      if (candidate && tutorial && tutorial->grip && tutorial->grip->position != candidate->position)
        candidate = nullptr;
      if (candidate) {
        if (held_ && letGo()) co_return;  // a limb still on its way lets go where it is
        held_ = candidate;
        releasing_ = false;
        grabOffset_ = grabOffsetAt(physics, pressAt, wallMask);
        candidate->disconnectJoint();
        candidate->rb->setKinematic(true);
        candidate->isCatch = true;
        Sounds::play(world(), Sounds::Effect::PickUp);
        if (tutorial) {
          tutorial->stopTutorial();
          if (tutorial->isEnd) {
            world().destroy(*tutorial);
            tutorial.reset();
          }
        }
      }
      hh::Vec3 e = finger->eulerAngles();
      finger->setEulerAngles(hh::Vec3{e.x, finger->position().x < 0 ? -75.0f : 1.0f, e.z});
    }

    if (held_) {
      held_->updateCatch();
      if (!releasing_ && !pointer.held()) {
        releasing_ = true;
        releaseTime_ = static_cast<float>(world().time().time);
      }
      if (!releasing_) {
        if (auto hit = physics.raycast(mainCamera->screenPointToRay(at), rayLength, wallMask))
          target_ = hh::Vec2{hit->point.x, hit->point.y} + grabOffset_;
      }
      // A strained limb lets go where it is, or the climber would be pulled on with no finger
      // on the screen to stop it.
      const bool strained = forceValueLogs.back() > easeFrom;
      bool arrived = false;
      if (!(releasing_ && strained)) arrived = stepHeldTowardTarget();
      const bool overdue = static_cast<float>(world().time().time) - releaseTime_ >= releaseTravelSeconds;
      if (releasing_ && (arrived || strained || overdue)) {
        held_->updateCatch();
        if (letGo()) co_return;
      }
    }

    co_await hh::AfterPhysicsStep{};
  }
}

hh::Vec2 GameController1::grabOffsetAt(const hh::PhysicsWorld& physics, hh::Vec2 at, uint32_t wallMask) {
  hh::Vec3 p = held_->rb->position();
  target_ = hh::Vec2{p.x, p.y};
  auto hit = physics.raycast(mainCamera->screenPointToRay(at), rayLength, wallMask);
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
  const float speed = dragSpeedAt(load, static_cast<float>(redCount_) * dt) * (sparse ? sparseSpeedShare : 1.0f);
  const float maxStep = speed * dt;
  const float distance = toTarget.length();
  if (distance > maxStep) toTarget = toTarget * (maxStep / distance);
  held_->rb->setPosition(hh::Vec3{p.x + toTarget.x, p.y + toTarget.y, p.z});
  held_->transform().setLocalRotation(held_->defaultRot);
  return distance <= maxStep;
}

bool GameController1::letGo() {
  startRoutine(moveCamera());
  Grip* g = held_;
  if (g->block) {
    Block& b = *g->block;
    g->connectJoint(b);
    Sounds::play(world(), Sounds::Effect::ReleaseOnHold);
    if (b.isGoal) {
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

float GameController1::getCurrentForce() {
  float maxForce = 0, maxTorque = 0;
  for (Grip* g : gripList) {
    if (!g->joint) continue;
    float f = g->joint->currentForce().length();
    if (f > maxForce) maxForce = f;
    float t = g->joint->currentTorque().length();
    if (t > maxTorque) maxTorque = t;
  }
  float sample = std::max(maxForce / Constants::jointForceLimit, maxTorque / Constants::jointTorqueLimit);
  forceValueLogs.push_back(sample);
  if (forceValueLogs.size() > forceWindow) forceValueLogs.erase(forceValueLogs.begin());
  return std::accumulate(forceValueLogs.begin(), forceValueLogs.end(), 0.0f) /
         static_cast<float>(forceValueLogs.size());
}

void GameController1::gripOnJointBreak() {
  for (Grip* g : gripList) {
    g->disconnectJoint();
    if (g->block) g->block->changeMaterial(false);
    g->rb->setKinematic(false);
    g->isCatch = false;
  }
  isDead = true;
  heart->setActive(false);
  Sounds::play(world(), Sounds::Effect::GripBreak);
  Sounds::play(world(), Sounds::Effect::Fall);
  if (!isCleared) levelFail();
}

void GameController1::levelClear() {
  // Read before the progression moves "PlayLevel" on; a level the scene held is none of the five.
  const bool fromTemplate = templateName_.rfind("LevelData/", 0) == 0;
  if (fromTemplate && Progress::recordClear(SceneLoader::playLevel()))
    for (hh::Text* t : uiSuccess->getComponentsInChildren<hh::Text>(true))
      if (t->object().name() == "Subtitle") t->setText(allClearedText);
  SceneLoader::progressLevel(world());
  clearEffect->setActive(true);
  uiSuccess->setActive(true);
  isCleared = true;
  Sounds::play(world(), Sounds::Effect::Win);
}

void GameController1::levelFail() { uiFail->setActive(true); }

void GameController1::nextScene(const hh::PointerEventData&) { SceneLoader::loadNext(world()); }

hh::Routine GameController1::moveCamera() {
  hh::Transform& cam = mainCamera->transform();
  const hh::Vec3 from = cam.position();
  hh::Vec3 to = from;
  to.y = playerCenterRB->position().y;
  co_await SimpleEasing::WaitForEasing([&](float v) { cam.setPosition(hh::lerpClamped(from, to, v)); },
                                       cameraMoveSeconds, SimpleEasing::QuartOut, false);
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
    case Grip::Position::LeftHand: return "LH";
    case Grip::Position::RightHand: return "RH";
    case Grip::Position::LeftFoot: return "LF";
    case Grip::Position::RightFoot: return "RF";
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
  if (!mainCamera) return;
  auto screenOf = [&](hh::Vec3 p) {
    hh::Vec3 s = mainCamera->worldToScreenPoint(p);
    return hh::Vec2{s.x, s.y};
  };
  hh::ReportFields grips;
  for (const Grip* g : gripList) grips.setVec2(limbName(g->position), screenOf(g->transform().position()));
  fields.setJson("grips", grips.json());
  std::vector<hh::ReportFields> holds;
  holds.reserve(holds_.size());
  for (const Block* b : holds_) {
    hh::ReportFields& h = holds.emplace_back();
    h.setString("name", b->object().name());
    h.setVec2("screen", screenOf(b->transform().position()));
    h.setBool("goal", b->isGoal);
    bool fixed = false;
    for (const Grip* g : gripList)
      if (g->joint && g->joint->connectedBody() == b->rb.get()) fixed = true;
    h.setBool("held", fixed);
  }
  fields.setObjects("holds", holds);
}

}  // namespace handhold
