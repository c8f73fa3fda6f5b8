// Rigid-body physics: bodies, colliders, joints, contact events and ray casts.
// In this file: Contact, RaycastHit, RigidBody, Collider (Box, Sphere, Capsule, Mesh),
// Joint (Fixed, Ragdoll), and PhysicsWorld, the system that steps them.
//
// Units are metres, kilograms, seconds and newtons; gravity is (0, -9.81, 0) by default.
// Everything here is plain C++; the simulation behind it lives in PhysicsWorld's private
// implementation, which game code never sees.
//
// Ownership and order:
//   - A RigidBody simulates its own object. Its colliders are the Collider components on its
//     object and on descendants that have no RigidBody of their own. Colliders may be added
//     before or after the body, in code or in a scene file; the body picks them up either way.
//   - A Collider with no RigidBody above it is static. It takes its object's world pose when
//     it joins and follows later changes of that pose before each step.
//   - A body joins the simulation when it is created and enabled on an active object, and
//     leaves it when it is disabled, deactivated or destroyed (its colliders then turn static).
//   - After every step each body writes its world pose to its object's Transform, parents
//     before children. A Transform changed by code between steps is pushed back to its body
//     before the next step (a teleport for a dynamic body, a move for a kinematic one).
//
// One fixed step (PhysicsWorld::physicsStep, called by the world once per fixed step):
//   pending Transform changes -> simulation -> pose write-back -> the joints over their limits
//   (overloadedJoints) -> contact events (ended contacts first, then begun ones; within each,
//   in a fixed pair order). No joint breaks by itself: its owner reads the report after the
//   step and breaks the joints its own rule picks (breakJoint).
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/layers.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/world.h"

namespace hh {

class RigidBody;
class Collider;
class Joint;
class PhysicsWorld;

namespace physics_detail {
struct SimulatedBody;
struct SimulatedCollider;
struct SimulatedJoint;
}  // namespace physics_detail

// One touch between two solid colliders, as seen from one side ("this").
struct Contact {
  SceneObject* other = nullptr;  // the other collider's object
  Collider* otherCollider = nullptr;
  RigidBody* otherBody = nullptr;  // null when the other collider is static
  Collider* thisCollider = nullptr;
  std::vector<Vec3> points;  // world positions, midway between the surfaces
  Vec3 normal;               // unit, pointing from the other collider towards this one
  Vec3 relativeVelocity;     // this body's velocity minus the other's, after the step
};

struct RaycastHit {
  Vec3 point;
  Vec3 normal;
  float distance = 0;
  Collider* collider = nullptr;
  SceneObject* object = nullptr;  // the collider's object
  RigidBody* body = nullptr;      // the collider's body, or null when static
};

class RigidBody : public Component {
 public:
  RigidBody();
  ~RigidBody() override;

  // Configuration: may be set before or after creation.
  float mass() const { return mass_; }
  void setMass(float kg);
  // A kinematic body is moved only by code; it pushes dynamic bodies and is not pushed back.
  bool isKinematic() const { return kinematic_; }
  void setKinematic(bool on);
  bool useGravity() const { return useGravity_; }
  void setUseGravity(bool on);
  // Fraction of the velocity lost per second, 0..1.
  float linearDamping() const { return linearDamping_; }
  void setLinearDamping(float d);
  float angularDamping() const { return angularDamping_; }
  void setAngularDamping(float d);
  // Principal moments of inertia in the body's frame (kg m^2). Zero, the default, derives
  // them from the colliders and the mass.
  Vec3 inertiaTensor() const { return inertia_; }
  void setInertiaTensor(Vec3 principalMoments);

  // State. Before the body joins the simulation these read and write the Transform.
  Vec3 position() const;
  void setPosition(Vec3 world);
  Quat rotation() const;
  void setRotation(Quat world);
  Vec3 velocity() const;
  void setVelocity(Vec3 v);      // ignored for a kinematic body
  Vec3 angularVelocity() const;  // radians per second
  void setAngularVelocity(Vec3 w);
  // Acts through the next step only: velocity changes by force * dt / mass.
  void addForce(Vec3 force);
  // Changes the velocity at once by impulse / mass.
  void addImpulse(Vec3 impulse);
  bool inSimulation() const { return simulated_ != nullptr; }

  void onCreate() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroyRequested() override;

 private:
  friend class PhysicsWorld;
  friend struct physics_detail::SimulatedBody;
  float mass_ = 1;
  bool kinematic_ = false;
  bool useGravity_ = true;
  float linearDamping_ = 0;
  float angularDamping_ = 0.05f;
  Vec3 inertia_{};
  Vec3 pendingVelocity_{};
  Vec3 pendingAngularVelocity_{};
  physics_detail::SimulatedBody* simulated_ = nullptr;
};

class Collider : public Component {
 public:
  ~Collider() override;

  // A trigger reports overlaps (onTriggerEnter/Exit) and never pushes anything.
  bool isTrigger() const { return trigger_; }
  void setTrigger(bool on);
  // Offset of the shape in the object's own frame.
  Vec3 center() const { return center_; }
  void setCenter(Vec3 c);
  // The body that simulates this collider, or null when it is static.
  RigidBody* attachedRigidBody() const;
  bool inSimulation() const { return simulated_ != nullptr; }

  void onCreate() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroyRequested() override;

 protected:
  // A shape parameter changed: rebuild what depends on it.
  void shapeChanged();

 private:
  friend class PhysicsWorld;
  bool trigger_ = false;
  Vec3 center_{};
  physics_detail::SimulatedCollider* simulated_ = nullptr;
};

// Sizes are multiplied by the absolute lossy scale of the object when the collider joins.
class BoxCollider : public Collider {
 public:
  Vec3 size() const { return size_; }  // full edge lengths
  void setSize(Vec3 s);

 private:
  Vec3 size_{1, 1, 1};
};

class SphereCollider : public Collider {
 public:
  float radius() const { return radius_; }
  void setRadius(float r);

 private:
  float radius_ = 0.5f;
};

class CapsuleCollider : public Collider {
 public:
  enum class Axis { X = 0, Y = 1, Z = 2 };
  float radius() const { return radius_; }
  void setRadius(float r);
  // Full length along the axis, caps included (never less than twice the radius).
  float height() const { return height_; }
  void setHeight(float h);
  Axis axis() const { return axis_; }
  void setAxis(Axis a);

 private:
  float radius_ = 0.5f;
  float height_ = 2;
  Axis axis_ = Axis::Y;
};

// A triangle mesh in the object's frame. Static only: on a body it is left out (logged).
class MeshCollider : public Collider {
 public:
  // Three indices per triangle.
  void setMesh(std::vector<Vec3> vertices, std::vector<int> indices);
  const std::vector<Vec3>& vertices() const { return vertices_; }
  const std::vector<int>& indices() const { return indices_; }

 private:
  std::vector<Vec3> vertices_;
  std::vector<int> indices_;
};

// A joint sits on an object with a RigidBody (body A) and ties it to connectedBody (body B),
// or to the world when that is null. It holds the pose of A relative to B that they have when
// the joint is connected. After every step the physics world reports each joint whose force
// passed breakForce or whose torque about the joint passed breakTorque (overloadedJoints); the
// joint stays until its owner breaks it (PhysicsWorld::breakJoint).
class Joint : public Component {
 public:
  ~Joint() override;

  RigidBody* connectedBody() const { return connected_.get(); }
  // Reconnects at once, keeping the bodies' current relative pose.
  void setConnectedBody(RigidBody* body);
  float breakForce() const { return breakForce_; }
  void setBreakForce(float newtons) { breakForce_ = newtons; }
  float breakTorque() const { return breakTorque_; }
  void setBreakTorque(float newtonMetres) { breakTorque_ = newtonMetres; }
  // Whether the two bodies still collide with each other (off by default).
  bool enableCollision() const { return enableCollision_; }
  void setEnableCollision(bool on);

  // Force and torque (about the anchor) the joint applied to body A in the last step, world
  // frame. Zero while the joint is not in the simulation; a broken joint keeps the readings
  // of the step that broke it.
  Vec3 currentForce() const { return force_; }
  Vec3 currentTorque() const { return torque_; }
  bool inSimulation() const { return simulated_ != nullptr; }

  void onCreate() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroyRequested() override;

 protected:
  // Rebuilds the constraint from the current poses (settings changed).
  void reconnect();

 private:
  friend class PhysicsWorld;
  Ref<RigidBody> connected_;
  float breakForce_ = std::numeric_limits<float>::infinity();
  float breakTorque_ = std::numeric_limits<float>::infinity();
  bool enableCollision_ = false;
  bool joined_ = false;  // enabled in the physics (connected, or waiting for its bodies)
  Vec3 force_{}, torque_{};
  physics_detail::SimulatedJoint* simulated_ = nullptr;
};

// Holds all six degrees of freedom. The anchor is body A's origin.
class FixedJoint : public Joint {};

// A limb joint for ragdolls: a cone with twist (shoulders, hips, neck) or a hinge (elbows,
// knees). Limits are relative to the pose the bodies have when the joint connects.
class RagdollJoint : public Joint {
 public:
  enum class Kind { Cone = 0, Hinge = 1 };
  Kind kind = Kind::Cone;
  Vec3 anchor{};            // in body A's frame
  Vec3 axis{1, 0, 0};       // twist axis (cone) or hinge axis, in body A's frame
  Vec3 swingAxis{0, 1, 0};  // the cone's first swing axis, made perpendicular to axis
  float swing1 = 30;        // cone half-angle about swingAxis, degrees
  float swing2 = 30;        // cone half-angle about axis x swingAxis, degrees
  float twist = 20;         // twist half-range about axis, degrees
  // Hinge range, degrees: the rotation of body A about axis relative to the connected body.
  float minAngle = -90;
  float maxAngle = 0;

  // Applies changed fields to a connected joint.
  void apply() { reconnect(); }
};

namespace physics {

constexpr uint32_t kAllLayers = 0xffffffffu;
constexpr uint32_t kDefaultRaycastLayers = ~(1u << layers::kIgnoreRaycast);

}  // namespace physics

class PhysicsWorld : public System {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;

  // The world's physics, added to it on first use.
  static PhysicsWorld& of(World& world);

  void physicsStep(float dt) override;
  void sceneUnloaded() override;

  // Closest hit along the ray within maxDistance on a layer in layerMask; triggers count.
  std::optional<RaycastHit> raycast(const Ray& ray, float maxDistance,
                                    uint32_t layerMask = physics::kDefaultRaycastLayers,
                                    bool hitTriggers = true) const;

  // The layer collision matrix: which layers meet. Every pair collides at first, and again from
  // each scene load on; a scene states its own pairs (LayerCollisionRule). A change counts from
  // the next step.
  void setLayerCollision(int a, int b, bool collide);
  bool layerCollision(int a, int b) const;
  // The layers that collide with a layer, as a bit mask.
  uint32_t collisionMask(int layer) const;
  // Every pair collides again.
  void resetLayerCollisions();

  Vec3 gravity() const;
  void setGravity(Vec3 g);
  // Solver iterations per step; the default (15) keeps the tests' hanging climber still.
  int solverIterations() const;
  void setSolverIterations(int n);

  size_t bodyCount() const;      // bodies in the simulation
  size_t colliderCount() const;  // colliders in the simulation
  size_t jointCount() const;     // joints in the simulation
  // Every body's position, rotation and velocities, bit for bit (FNV-1a), in the simulation's
  // own order: two runs that hash alike after every step simulated alike.
  uint64_t stateHash() const;

  // A joint over its limits in the last step, with its readings (force magnitude, torque
  // magnitude about the anchor).
  struct Overload {
    Ref<Joint> joint;
    float force = 0;
    float torque = 0;
  };
  // The joints over their limits in the last step, in join order; read after the step.
  const std::vector<Overload>& overloadedJoints() const;
  // Takes a joint out of the simulation, tells every component on its object (onJointBreak
  // with `force`) and destroys it. A joint already out of the simulation is left alone.
  void breakJoint(Joint& joint, float force);

  // The simulation as Bullet holds it, as text: every object, shape, body, joint and pair rule
  // with exact numbers. bench/bullet_scene_bench.cpp rebuilds it in Bullet alone, so the
  // engine's frame can be held against raw Bullet stepping the same scene.
  std::string bulletSceneText() const;

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// Adds RigidBody, BoxCollider, SphereCollider, CapsuleCollider, MeshCollider, FixedJoint and
// RagdollJoint to the component registry. Safe to call more than once.
void registerPhysicsComponents();

}  // namespace hh
