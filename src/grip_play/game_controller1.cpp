#include "grip_play/game_controller1.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>
#include <string>

#include "app/scene_loader.h"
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
  std::vector<hh::SceneObject*> initBlocks = w.findWithTag("InitBlock");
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
    if (load > 0.35f) {
      band = Constants::heartColor3;
      speed = 3;
    } else if (load > 0.2f) {
      band = Constants::heartColor2;
      speed = 2;
    }
    heartAnimator->setSpeed(speed);
    heartImage->setColor(band);
    heartOutlineImage->setColor(band);

    hh::Vec2 at = pointer.position();
    finger->setPosition(hh::Vec3{at.x, at.y, 0});
    hh::Color cursor = fingerImg->color();
    cursor.a = pointer.held() ? pressedAlpha : releasedAlpha;
    fingerImg->setColor(cursor);

    if (pointer.wentDown()) {
      Grip* candidate = nullptr;
      if (auto hit = physics.raycast(mainCamera->screenPointToRay(at), rayLength, playerMask))
        candidate = hit->object->getComponent<Grip>();
      if (candidate && tutorial && tutorial->grip && tutorial->grip->position != candidate->position)
        candidate = nullptr;
      if (candidate) {
        held_ = candidate;
        candidate->disconnectJoint();
        candidate->rb->setKinematic(true);
        candidate->isCatch = true;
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
      if (pointer.held()) {
        if (auto hit = physics.raycast(mainCamera->screenPointToRay(at), rayLength, wallMask)) {
          hh::Vec3 p = held_->rb->position();
          held_->rb->setPosition(hh::Vec3{hit->point.x, hit->point.y, p.z});
          held_->transform().setLocalRotation(held_->defaultRot);
        }
      } else {
        startRoutine(moveCamera());
        if (held_->block) {
          Block& b = *held_->block;
          held_->connectJoint(b);
          if (b.isGoal) {
            levelClear();
            co_return;
          }
        }
        held_->rb->setKinematic(false);
        held_->isCatch = false;
        held_ = nullptr;
      }
    }

    co_await hh::AfterPhysicsStep{};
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
  if (!isCleared) levelFail();
}

void GameController1::levelClear() {
  SceneLoader::progressLevel();
  clearEffect->setActive(true);
  uiSuccess->setActive(true);
  isCleared = true;
}

void GameController1::levelFail() { uiFail->setActive(true); }

void GameController1::nextScene(const hh::PointerEventData&) { SceneLoader::loadNext(); }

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

}  // namespace handhold
