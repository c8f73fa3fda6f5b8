// Small jump-mode worlds built in code: a headless world with physics, a three-body climber
// (no joints, so every body's velocity can be read on its own), and the controller with its
// cameras, arrow and finger marker.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/platform/log.h"
#include "engine/render/camera.h"
#include "engine/support/world_fixture.h"
#include "engine/ui/ui.h"
#include "jump_play/game_controller.h"
#include "jump_play/player_controller.h"
#include "jump_play/register.h"
#include "jump_play/rock.h"
#include "support/game_world.h"
#include "support/pointer_feed.h"

namespace handhold::test {

// Records every jump before doing it.
class RecordingPlayer : public PlayerController {
 public:
  struct Call {
    float angle, strength;
  };
  void jump(float angle, float strength) override {
    calls.push_back({angle, strength});
    PlayerController::jump(angle, strength);
  }
  std::vector<Call> calls;
};

class JumpWorld : public ::testing::Test {
 protected:
  static constexpr float kCenterMass = 5, kHandMass = 1;
  static constexpr float kStep = 0.02f;

  JumpWorld() {
    hh::log::setEcho(false);
    hh::log::clear();
    registerJumpPlayComponents();
    physics = &world.addSystem(std::make_unique<hh::PhysicsWorld>());
    world.screen() = {540, 1080};
  }
  ~JumpWorld() override { hh::log::setEcho(true); }

  hh::RigidBody& body(hh::SceneObject& parent, const char* name, hh::Vec3 at, float mass,
                      bool sphere) {
    hh::SceneObject& o = world.createObject(name);
    o.transform().setParent(&parent.transform(), false);
    o.transform().setPosition(at);
    if (sphere)
      o.addComponent<hh::SphereCollider>().setRadius(0.1f);
    else
      o.addComponent<hh::BoxCollider>().setSize({0.4f, 0.6f, 0.3f});
    auto& rb = o.addComponent<hh::RigidBody>();
    rb.setMass(mass);
    rb.setUseGravity(gravity);
    return rb;
  }

  // The climber's centre at `at`, hands 0.5 up and 0.4 to each side.
  RecordingPlayer& makeClimber(hh::Vec3 at = {0, 2, -0.5f}) {
    hh::SceneObject& root = world.createObject("Climber");
    root.transform().setPosition(at);
    center = &body(root, "Center", at, kCenterMass, false);
    right = &body(root, "RightHand", at + hh::Vec3{0.4f, 0.5f, 0}, kHandMass, true);
    left = &body(root, "LeftHand", at + hh::Vec3{-0.4f, 0.5f, 0}, kHandMass, true);
    player = &root.addComponent<RecordingPlayer>();
    player->centerRB = center;
    player->rightHandRB = right;
    player->leftHandRB = left;
    return *player;
  }

  hh::SceneObject& rockAt(hh::Vec3 at, bool marked = true, const char* name = "Rock") {
    hh::SceneObject& o = world.createObject(name);
    o.transform().setPosition(at);
    o.addComponent<hh::BoxCollider>().setSize({0.5f, 0.3f, 0.6f});
    if (marked) o.addComponent<Rock>();
    return o;
  }

  // The controller with a main camera 15 in front of the wall, an inactive fall camera, and
  // the arrow and finger marker on a pixel canvas.
  GameController& makeController() {
    if (!player) makeClimber();
    hh::SceneObject& cam = world.createObject("Main Camera");
    cam.transform().setPosition({0, 0, -15});
    mainCamera = &cam.addComponent<hh::Camera>();
    mainCamera->fieldOfView = 60;
    hh::SceneObject& fall = world.createObject("Fall Camera");
    fall.transform().setEulerAngles({63.4f, 0, 0});
    fallCamera = &fall.addComponent<hh::Camera>();
    fall.setActive(false);

    hh::SceneObject& canvas = world.createObject("Canvas");
    canvas.addComponent<hh::Canvas>();
    hh::SceneObject& dir = world.createObject("Direction");
    dir.transform().setParent(&canvas.transform(), false);
    directionRT = &dir.addComponent<hh::RectTransform>();
    hh::SceneObject& gauge = world.createObject("Gauge");
    gauge.transform().setParent(&dir.transform(), false);
    directionImage = &gauge.addComponent<hh::Image>();
    directionImage->setType(hh::Image::Type::Filled);
    directionImage->setFillAmount(0);
    dir.setActive(false);
    hh::SceneObject& finger = world.createObject("Finger");
    finger.transform().setParent(&canvas.transform(), false);
    uiFinger = &finger.addComponent<hh::RectTransform>();
    finger.setActive(false);

    hh::SceneObject& o = world.createObject("GameController");
    controller = &o.addComponent<GameController>();
    controller->player = player;
    controller->mainCamera = mainCamera;
    controller->fallCamera = fallCamera;
    controller->directionRT = directionRT;
    controller->directionImage = directionImage;
    controller->uiFinger = uiFinger;
    return *controller;
  }

  // One frame of one physics step with the pointer as the runtime would feed it: the aim reads
  // the finger once per step.
  void frame(hh::Vec2 at, bool held) {
    bool pressed = held && !held_, released = !held && held_;
    held_ = held;
    pointerAt_ = at;
    hh::FrameHooks hooks;
    hooks.input = [&](hh::World& w) {
      hh::test::feedFinger(w.pointer(), at, held, pressed, released);
    };
    world.frame(kStep, hooks);
  }
  void idle(int frames) {
    for (int i = 0; i < frames; ++i) frame(pointerAt_, held_);
  }
  // Press at `from`, move there in a few frames while held, release at `to`.
  void drag(hh::Vec2 from, hh::Vec2 to, int moveFrames = 4) {
    frame(from, true);
    for (int i = 1; i <= moveFrames; ++i) {
      float t = static_cast<float>(i) / moveFrames;
      frame(from + (to - from) * t, true);
    }
    frame(to, false);
  }
  void steps(int n) { hh::test::physicsFrames(world, n); }

  // The controller keeps the best height and the hint's key: never in the user's own files.
  TestFilesDirectory files_{"jump"};
  bool gravity = false;
  hh::PhysicsWorld* physics = nullptr;
  hh::RigidBody *center = nullptr, *right = nullptr, *left = nullptr;
  RecordingPlayer* player = nullptr;
  GameController* controller = nullptr;
  hh::Camera *mainCamera = nullptr, *fallCamera = nullptr;
  hh::RectTransform *directionRT = nullptr, *uiFinger = nullptr;
  hh::Image* directionImage = nullptr;
  hh::World world;

 private:
  bool held_ = false;
  hh::Vec2 pointerAt_{};
};

}  // namespace handhold::test
