// A world with physics, helpers for the usual bodies, and a component that journals the
// physics callbacks it receives.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/physics/physics.h"
#include "engine/routine/routine.h"
#include "engine/support/world_fixture.h"

namespace hh::test {

// Gives a test a world with physics: the constructor registers the physics components and adds the
// PhysicsWorld, the body helpers fill the inherited world, and steps() runs it one physics step
// per frame. The components further down go on objects of such a world; one breaks overloaded
// joints after a step, the other writes callbacks to a journal the test owns.
class PhysicsTest : public WorldTest {
 protected:
  PhysicsTest() {
    registerPhysicsComponents();
    // The world owns the system; this pointer is borrowed and is good only while the world lives.
    physics = &world.addSystem(std::make_unique<PhysicsWorld>());
  }

  // A collider with no RigidBody, which is what makes the box static.
  SceneObject& staticBox(Vec3 pos, Vec3 size, const std::string& name = "Box") {
    SceneObject& o = object(name);
    o.transform().setPosition(pos);
    o.addComponent<BoxCollider>().setSize(size);
    return o;
  }
  RigidBody& dynamicSphere(Vec3 pos, float radius = 0.5f, float mass = 1,
                           const std::string& name = "Sphere") {
    SceneObject& o = object(name);
    o.transform().setPosition(pos);
    o.addComponent<SphereCollider>().setRadius(radius);
    RigidBody& rb = o.addComponent<RigidBody>();
    rb.setMass(mass);
    return rb;
  }
  RigidBody& dynamicBox(Vec3 pos, Vec3 size, float mass = 1, const std::string& name = "Crate") {
    SceneObject& o = object(name);
    o.transform().setPosition(pos);
    o.addComponent<BoxCollider>().setSize(size);
    RigidBody& rb = o.addComponent<RigidBody>();
    rb.setMass(mass);
    return rb;
  }
  // With a 0.02 s step and 0.005 s already in the accumulator, the next frame lasts 0.015 s at
  // time scale 1.
  void steps(int n, const std::function<void(World&)>& beforeEndOfFrame = {}) {
    physicsFrames(world, n, beforeEndOfFrame);
  }

  PhysicsWorld* physics = nullptr;
};

// Breaks every joint the physics reports over its limits, right after the step that loaded it:
// the rule of a game with no rule of its own.
class BreakOverloaded : public Component {
 public:
  void onStart() override { startRoutine(watch()); }

 private:
  Routine watch() {
    PhysicsWorld& physics = PhysicsWorld::of(world());
    for (;;) {
      co_await AfterPhysicsStep{};
      // A copy, so breaking a joint inside the loop cannot change the list being walked.
      const std::vector<PhysicsWorld::Overload> over = physics.overloadedJoints();
      for (const PhysicsWorld::Overload& o : over)
        if (o.joint) physics.breakJoint(*o.joint, o.force);
    }
  }
};

// Appends "<name>:<event>:<other object>" for each physics callback.
class ContactLog : public Component {
 public:
  // The journal is used unchecked: it must not be null and must outlive this component, as the
  // fixture's inherited one does.
  ContactLog(std::vector<std::string>* journal, std::string name)
      : journal_(journal), name_(std::move(name)) {}
  void onTriggerEnter(Collider& c) override { note("triggerEnter", c.object().name()); }
  void onTriggerExit(Collider& c) override { note("triggerExit", c.object().name()); }
  void onCollisionEnter(const Contact& c) override {
    note("collisionEnter", c.other->name());
    lastEnter = c;
  }
  void onCollisionExit(const Contact& c) override { note("collisionExit", c.other->name()); }
  void onJointBreak(float force) override {
    note("jointBreak", "");
    breakForces.push_back(force);
  }

  Contact lastEnter;
  std::vector<float> breakForces;

 private:
  // An empty name drops the last colon: "Ball:jointBreak", but "Ball:collisionEnter:Floor".
  void note(const char* what, const std::string& other) {
    journal_->push_back(name_ + ":" + what + (other.empty() ? "" : ":" + other));
  }
  std::vector<std::string>* journal_;
  std::string name_;
};

}  // namespace hh::test
