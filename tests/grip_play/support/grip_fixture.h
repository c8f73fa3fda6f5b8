// A tiny grip-climbing scene built in code: a camera looking along +z, a wall on "Touch",
// holds and grip points as single bodies, the gauge, cursor and panels as bare UI pieces.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/core/layers.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/platform/files.h"
#include "engine/platform/log.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/ui.h"
#include "game_registry.h"
#include "grip_play/game_controller1.h"
#include "grip_play/grip_physics.h"
#include "store/data_serializer.h"
#include "support/pointer_feed.h"
#include "support/temp_dir.h"

namespace handhold::test {

// Builds a world from code with a camera, a wall and two materials, then offers builders for
// holds, limbs and a wired controller, and a simulated finger to play them with. A test adds the
// bodies it wants, calls controller() and drives frames through step(), which press, dragTo and
// release all come down to. They share one held flag, so a press, a dragTo and a release in a row
// make a single touch. The files directory, the store and the log echo outlive a test, so the
// constructor sets them up afresh and the destructor resets them.
class GripFixture : public ::testing::Test {
 protected:
  GripFixture() {
    // The directory is redirected before the store is reset, so a store created from here on finds
    // the temporary directory already in place.
    hh::files::setFilesDirectoryOverride(dir_.string());
    DataSerializer::TestHooks::resetInstance();
    hh::log::setEcho(false);
    hh::log::clear();
    registerGameComponents();
    setUpWorld(world);
    world.screen() = {540, 1080};
    physics = &hh::PhysicsWorld::of(world);
    defaultMat = hh::Material::create(hh::Material::Shader::Lit, {0.5f, 0.5f, 0.5f, 1});
    gripMat = hh::Material::create(hh::Material::Shader::Lit, {0, 1, 0, 1});

    hh::SceneObject& cam = world.createObject("Camera");
    cam.setTag("MainCamera");
    cam.transform().setPosition({0, 0, -10});
    camera = &cam.addComponent<hh::Camera>();

    hh::SceneObject& wall = world.createObject("Wall");
    wall.setLayer(GripPhysics::kWallLayer);
    // The wall is 0.2 thick about z = 0.5, so its near face is at 0.4; a 0.6 cube hold placed at z
    // = 0 reaches 0.3 and stays clear of it.
    wall.transform().setPosition({0, 0, 0.5f});
    wall.addComponent<hh::BoxCollider>().setSize({40, 40, 0.2f});
  }
  ~GripFixture() override {
    DataSerializer::TestHooks::resetInstance();
    hh::files::setFilesDirectoryOverride("");
    hh::log::setEcho(true);
  }

  // The body is a kinematic trigger: it stays where it is put and limbs pass through it instead of
  // being pushed off.
  Block& hold(const std::string& name, hh::Vec3 at, bool init = false, bool goal = false) {
    hh::SceneObject& o = world.createObject(name);
    if (init) o.setTag("InitBlock");
    o.transform().setPosition(at);
    auto& mr = o.addComponent<hh::MeshRenderer>();
    mr.setMaterial(defaultMat);
    auto& box = o.addComponent<hh::BoxCollider>();
    box.setTrigger(true);
    box.setSize({0.6f, 0.6f, 0.6f});
    o.addComponent<hh::RigidBody>().setKinematic(true);
    // Attached first and created only once its fields are filled in, so the component is never
    // created with its materials or goal flag missing.
    Block& b = o.attach(std::make_unique<Block>());
    b.defaultMat = defaultMat;
    b.gripMat = gripMat;
    b.isGoal = goal;
    o.createComponent(b);
    return b;
  }

  // The object's name ends in the number of the position, so two grips of one position would share
  // a name. The body is not kinematic, and its inertia stays 0.05 whatever mass is passed.
  Grip& grip(Grip::Position p, hh::Vec3 at, float mass = 1) {
    hh::SceneObject& o = world.createObject("Grip" + std::to_string(static_cast<int>(p)));
    o.setLayer(GripPhysics::kPickLayer);
    o.transform().setPosition(at);
    hh::SceneObject& toe = world.createObject("Toe");
    toe.transform().setParent(&o.transform(), false);
    toe.transform().setLocalPosition({0, -0.2f, 0});
    auto& sc = o.addComponent<hh::SphereCollider>();
    sc.setRadius(0.2f);
    sc.setTrigger(true);
    auto& rb = o.addComponent<hh::RigidBody>();
    rb.setMass(mass);
    rb.setInertiaTensor({0.05f, 0.05f, 0.05f});
    Grip& g = o.attach(std::make_unique<Grip>());
    g.position = p;
    o.createComponent(g);
    return g;
  }

  // The controller with the UI it needs; a LevelData in the scene, so no template loads.
  GameController1& controller() {
    world.createObject("Level").addComponent<LevelData>();
    hh::SceneObject& canvas = world.createObject("Canvas");
    canvas.addComponent<hh::Canvas>();
    canvas.addComponent<hh::GraphicRaycaster>();
    auto child = [&](const std::string& n) -> hh::SceneObject& {
      hh::SceneObject& o = world.createObject(n);
      o.transform().setParent(&canvas.transform(), false);
      return o;
    };
    hh::SceneObject& cursor = child("Cursor");
    auto& cursorImg = cursor.addComponent<hh::Image>();
    hh::SceneObject& heart = child("Heart");
    auto& anim = heart.addComponent<hh::Animator>();
    auto& fill = child("Fill").addComponent<hh::Image>();
    auto& outline = child("Outline").addComponent<hh::Image>();
    hh::SceneObject& effect = child("Effect");
    effect.setActive(false);
    hh::SceneObject& success = child("Success");
    auto& next = success.addComponent<hh::EventTrigger>();
    success.setActive(false);
    hh::SceneObject& fail = child("Fail");
    auto& retry = fail.addComponent<hh::EventTrigger>();
    fail.setActive(false);

    GameController1& c = world.createObject("Controller").addComponent<GameController1>();
    c.mainCamera = camera;
    // Copied at this call: a test that needs a centre body must assign `centre` before calling
    // controller(), or the pointer stays null.
    c.playerCenterRB = centre;
    c.finger = &cursorImg.rectTransform();
    c.fingerImg = &cursorImg;
    c.heart = &heart;
    c.heartAnimator = &anim;
    c.heartImage = &fill;
    c.heartOutlineImage = &outline;
    c.clearEffect = &effect;
    c.uiSuccess = &success;
    c.uiFail = &fail;
    c.evTriggerNext = &next;
    c.evTriggerRetry = &retry;
    return c;
  }

  hh::Vec2 screenOf(hh::Vec3 p) const {
    hh::Vec3 s = camera->worldToScreenPoint(p);
    return {s.x, s.y};
  }
  // One frame of one physics step with the pointer at `at`.
  void step(hh::Vec2 at, bool down) {
    // Edges come from comparing with the previous step: down, down, up gives a press, a plain
    // hold, then a release.
    bool pressed = down && !held_, released = !down && held_;
    held_ = down;
    hh::test::feedFinger(world.pointer(), at, down, pressed, released);
    world.frame(0.02f);
  }
  void steps(int n, hh::Vec2 at, bool down) {
    for (int i = 0; i < n; ++i) step(at, down);
  }
  void press(hh::Vec3 worldPoint) { step(screenOf(worldPoint), true); }
  // Holds the pointer on the point for n steps, then on until the dragged limb, which moves
  // at a bounded speed, has stopped under it.
  void dragTo(hh::Vec3 worldPoint, int n = 5) {
    steps(n, screenOf(worldPoint), true);
    GameController1* gc = world.findFirst<GameController1>();
    // Gives up after 500 extra steps, 10 s of game time, and ends at once if there is no
    // controller or no limb is held. The screen point is worked out anew each step, so the finger
    // stays on the world point even if the camera moves.
    for (int i = 0; i < 500 && gc && gc->heldGrip(); ++i) {
      hh::Vec3 before = gc->heldGrip()->rb->position();
      step(screenOf(worldPoint), true);
      // Checked again because the step itself may have ended the hold.
      if (gc->heldGrip() && (gc->heldGrip()->rb->position() - before).length() < 1e-5f) break;
    }
  }
  void release(hh::Vec3 worldPoint) { step(screenOf(worldPoint), false); }
  // Fills the gauge's window with `sample`, as that many steps of that load would.
  static void loadGauge(GameController1& gc, float sample) {
    for (int i = 0; i < 20; ++i) gc.forceValueLogs.add(sample);
  }

  hh::World world;
  hh::PhysicsWorld* physics = nullptr;
  hh::Camera* camera = nullptr;
  hh::RigidBody* centre = nullptr;
  std::shared_ptr<hh::Material> defaultMat, gripMat;

 private:
  // Members are built before the constructor's body runs, so the directory's path is ready for its
  // first line.
  TempDir dir_{"grip-unit"};
  bool held_ = false;
};

}  // namespace handhold::test
