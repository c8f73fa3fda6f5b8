// Private to the physics folder: the records that tie components to Bullet objects, and
// PhysicsWorld's implementation, whose parts live in the files named next to each group below.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/physics/joint_warm_start_solver.h"
#include "engine/physics/physics.h"

namespace hh::physics_detail {

inline btVector3 toBullet(Vec3 v) {
  return {v.x, v.y, v.z};
}
inline btQuaternion toBullet(Quat q) {
  return {q.x, q.y, q.z, q.w};
}
inline btTransform toBullet(Vec3 p, Quat q) {
  return btTransform(toBullet(q), toBullet(p));
}
inline Vec3 fromBullet(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}
inline Quat fromBullet(const btQuaternion& q) {
  return {q.x(), q.y(), q.z(), q.w()};
}

// userIndex of the Bullet objects we create, telling what userPointer holds.
enum ObjectKind : int { kBodyObject = 1, kColliderObject = 2 };

// Whether the object or one above it has been destroyed (it goes at the end of the frame).
inline bool beingDestroyed(const SceneObject& o) {
  for (const Transform* t = &o.transform(); t; t = t->parent())
    if (t->object().isDestroyed()) return true;
  return false;
}

// A collider still there after this frame: it may hear contact events.
inline bool remainsInScene(const Collider* c) {
  return c && !c->isDestroyed() && !beingDestroyed(c->object());
}

// A collider that should stay in the simulation after its body goes.
inline bool staysInSimulation(const Collider& c) {
  return !c.isDestroyed() && c.isActiveAndEnabled() && !beingDestroyed(c.object());
}

// The object's lossy scale, each axis made positive (collider_shapes.cpp).
Vec3 absoluteScale(const SceneObject& o);
// Volume of a box, sphere or capsule shape; 0 for others (collider_shapes.cpp).
float shapeVolume(const btCollisionShape* s);

struct SimulatedBody;

// The simulation's side of a Collider.
struct SimulatedCollider {
  Collider* component = nullptr;
  uint64_t joinOrder = 0;         // also the order of contact pairs
  SimulatedBody* body = nullptr;  // null: static
  int layer = 0;
  bool trigger = false;
  std::unique_ptr<btCollisionShape> shape;
  // Triangle data that a mesh shape points into.
  std::vector<btScalar> meshVertices;
  std::vector<int> meshIndices;
  std::unique_ptr<btTriangleIndexVertexArray> meshArray;
  // Its own Bullet object: static colliders and triggers. A solid collider on a body lives in
  // the body's shape instead (childIndex in its compound, or the whole shape when -1).
  std::unique_ptr<btCollisionObject> object;
  int childIndex = -1;
  btTransform offset = btTransform::getIdentity();  // in the body's frame, or the object's
  // The object's world pose when last read (static colliders follow it), and the Transform's
  // change stamp then.
  Vec3 syncedPos{};
  Quat syncedRot{};
  uint64_t seenAt = 0;
};

// The simulation's side of a RigidBody.
struct SimulatedBody {
  RigidBody* component = nullptr;
  uint64_t joinOrder = 0;
  int layer = 0;
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btEmptyShape> empty;
  std::vector<SimulatedCollider*> solids;  // shape children, in join order
  std::vector<SimulatedCollider*> triggers;
  // The Transform's world pose as last written or pushed; a difference means code moved it.
  Vec3 syncedPos{};
  Quat syncedRot{};
  // The Bullet pose last written into the Transform: while it holds, there is nothing to write.
  btTransform writtenPose = btTransform::getIdentity();
  bool written = false;
  // A kinematic body whose pose has stood for two steps sleeps in Bullet's eyes (step.cpp).
  int restingPushes = 0;
  bool asleep = false;
  // The Transform's change stamp when syncedPos and syncedRot were read from it, and whether a
  // simulated body stood above it then.
  uint64_t seenAt = 0;
  bool bodyAbove = false;
  bool kinematic() const { return component->isKinematic(); }
};

// The simulation's side of a Joint.
struct SimulatedJoint {
  Joint* component = nullptr;
  uint64_t joinOrder = 0;
  SimulatedBody* a = nullptr;
  SimulatedBody* b = nullptr;  // null: the world
  std::unique_ptr<btTypedConstraint> constraint;
  btJointFeedback feedback;
  btVector3 pivotInA{0, 0, 0};
};

// Which layers meet, one bit mask per layer (layer_matrix.cpp).
struct LayerMatrix {
  LayerMatrix() { reset(); }
  void set(int a, int b, bool collide);
  bool collides(int a, int b) const;
  uint32_t mask(int layer) const;
  void reset();
  // Set by every change: the step then refreshes the filters of what is in the simulation.
  bool changed = false;

 private:
  std::array<uint32_t, layers::kCount> masks_{};
};

// Bullet's broadphase filter: decides which pairs are worth a narrow-phase test (layer_matrix.cpp).
struct PairFilter : btOverlapFilterCallback {
  const LayerMatrix* matrix = nullptr;
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

// Bullet takes its memory from a pool that keeps what it gives back (bullet_memory.cpp).
void useBulletMemoryPool();

// Bullet's dispatcher, walking the overlapping pairs in the fixed order of their proxies' ids
// (the largest first, as Bullet's deterministic walk does) from a list it keeps, where Bullet
// sorts a list made afresh every step (layer_matrix.cpp).
class SortedPairDispatcher : public btCollisionDispatcher {
 public:
  using btCollisionDispatcher::btCollisionDispatcher;
  void dispatchAllCollisionPairs(btOverlappingPairCache* pairs, const btDispatcherInfo& info,
                                 btDispatcher* dispatcher) override;

 private:
  struct PairOrder {
    int id0, id1, index;
  };
  std::vector<PairOrder> order_;
};

// Bullet's broadphase, told that a proxy's bounds stand: it takes the proxy as updated this
// step, exactly as setAabb does with the bounds the proxy already has (which then finds
// nothing new), without the work of making and comparing them.
class BoundsKeepingBroadphase : public btDbvtBroadphase {
 public:
  // Only for a proxy in the moving set (setAabb moves a fixed one, which finds pairs).
  void keepBounds(btBroadphaseProxy* proxy);
  bool inMovingSet(const btBroadphaseProxy* proxy) const;
};

// Bullet's world, making each step the bounds of only what Bullet itself moves, the dynamic
// bodies. Whatever else moves, the game moves and bounds there and then (step.cpp,
// bodies.cpp), so its bounds from the last update stand: a resting hold's trigger costs a step
// next to nothing. A proxy made since the last step (a body or collider added, a filter
// refreshed) has the shape's bare bounds and gets Bullet's whole update, as before.
class MovedBoundsWorld : public btDiscreteDynamicsWorld {
 public:
  MovedBoundsWorld(btDispatcher* dispatcher, BoundsKeepingBroadphase* broadphase,
                   btConstraintSolver* solver, btCollisionConfiguration* config)
      : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, config), broadphase_(*broadphase) {}
  void updateAabbs() override;

 private:
  BoundsKeepingBroadphase& broadphase_;
  int boundedProxies_ = 0;  // proxy ids up to this one have had a step's bounds
};

}  // namespace hh::physics_detail

namespace hh {

struct PhysicsWorld::Impl {
  using SimulatedBody = physics_detail::SimulatedBody;
  using SimulatedCollider = physics_detail::SimulatedCollider;
  using SimulatedJoint = physics_detail::SimulatedJoint;

  Impl();
  ~Impl();

  // ---- the Bullet world and the world's settings (physics_world.cpp) ----
  // Rebuilt whole on a scene load.
  struct BulletWorld {
    btDefaultCollisionConfiguration config{poolSizes()};
    physics_detail::SortedPairDispatcher dispatcher{&config};
    physics_detail::BoundsKeepingBroadphase broadphase;
    physics_detail::JointWarmStartSolver solver;
    physics_detail::MovedBoundsWorld world{&dispatcher, &broadphase, &solver, &config};
    physics_detail::PairFilter filter;
  };
  std::unique_ptr<BulletWorld> bullet;
  void makeBulletWorld();
  // Bullet's default pools (4,096 contact manifolds and as many pair algorithms, ~4 MB) are
  // touched whole when made, and a world is made at start and on every scene load: most of a
  // headless start's page faults. A level keeps far fewer pairs; past the pool Bullet allocates.
  static btDefaultCollisionConstructionInfo poolSizes() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 256;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
    return info;
  }

  Vec3 gravity{0, -9.81f, 0};
  int iterations = 15;  // what the tests' hanging climber needs
  physics_detail::LayerMatrix layerMatrix;

  std::vector<std::unique_ptr<SimulatedBody>> bodies;         // join order
  std::vector<std::unique_ptr<SimulatedCollider>> colliders;  // join order
  std::vector<std::unique_ptr<SimulatedJoint>> joints;        // join order
  std::vector<Ref<Joint>> jointsAwaitingBodies;               // enabled, a body not yet simulated
  std::vector<PhysicsWorld::Overload> overloadedJoints;       // over their limits, last step
  uint64_t nextJoinOrder = 1;

  // Filter data of one side of a pair.
  struct FilterInfo {
    SimulatedBody* body = nullptr;
    SimulatedCollider* collider = nullptr;  // null for a body's compound
    int layer = 0;
    bool trigger = false;
  };
  static FilterInfo filterInfoOf(const btCollisionObject* o);
  // The collider behind a Bullet object and, for a body's compound, its child shape.
  SimulatedCollider* colliderOfShape(const btCollisionObject* o, int childIndex) const;

  // ---- which pairs meet (layer_matrix.cpp) ----
  // Puts an object's group and mask from its layer and the matrix.
  void refreshFilter(btCollisionObject* o);

  // ---- shapes (collider_shapes.cpp) ----
  bool buildShape(SimulatedCollider& c, Vec3 scale);

  // ---- colliders (colliders.cpp) ----
  void addCollider(Collider& c);
  void removeCollider(Collider& c);
  void rebuildCollider(Collider& c);
  void attachToBody(SimulatedCollider& c, SimulatedBody& b);
  void makeStatic(SimulatedCollider& c);
  void releaseBulletObject(SimulatedCollider& c);
  void addColliderObject(SimulatedCollider& c);
  // The nearest simulated body at or above the collider's object.
  SimulatedBody* owningBody(Collider& c) const;

  // ---- bodies (bodies.cpp) ----
  void addBody(RigidBody& rb);
  void removeBody(RigidBody& rb);
  void setKinematic(SimulatedBody& b, bool on);
  void applyBodySettings(SimulatedBody& b);
  void rebuildBodyShape(SimulatedBody& b);
  void addBodyToBullet(SimulatedBody& b);
  void removeBodyFromBullet(SimulatedBody& b);
  void syncTriggers(SimulatedBody& b);
  void placeBody(SimulatedBody& b, Vec3 pos, Quat rot, bool setPos, bool setRot);
  // A resting kinematic body leaves Bullet's per-step work, and comes back.
  static void sleep(SimulatedBody& b);
  static void wake(SimulatedBody& b);

  // ---- joints (joints.cpp) ----
  void addJoint(Joint& j);
  void removeJoint(Joint& j);
  bool connectJoint(Joint& j);
  void connectWaitingJoints();
  void detachJointsOf(SimulatedBody& b);
  // Takes a joint out of the simulation; waitForBodies puts it back on the waiting list.
  void dropSimulatedJoint(SimulatedJoint& j, bool waitForBodies);
  // After a step: reads each joint's force and torque and lists those past their limits.
  void readJointLoads();

  // ---- contact events (contact_events.cpp) ----
  // Contacts that have begun and not yet ended, by the pair's join order.
  struct PairState {
    Collider* a = nullptr;  // lower joinOrder
    Collider* b = nullptr;
    bool trigger = false;
    bool aHeardEnter = false, bHeardEnter = false;
  };
  using PairKey = std::pair<uint64_t, uint64_t>;
  struct TouchingEntry {
    PairKey key;
    PairState state;
  };
  // In key order. Vectors rather than a map, here and below: a step reuses their storage.
  std::vector<TouchingEntry> touchingPairs;
  std::vector<TouchingEntry> nextTouchingPairs;  // the step's new list, swapped in
  TouchingEntry* findTouching(PairKey key);
  std::vector<PairState> endedPairs;  // ended contacts whose exits are still to be delivered
  int callbackDepth = 0;              // rounds of contact callbacks under way
  void deliverEndedContacts();
  void endContactsOf(Collider& c, bool notifySelf);
  // One contact point of a pair touching after the step.
  struct TouchPoint {
    PairKey key;
    size_t order;  // where Bullet listed it: keeps a pair's points in that order
    SimulatedCollider* a;
    SimulatedCollider* b;
    bool trigger;
    Vec3 point;
    btVector3 normalToA;
  };
  // A pair touching after the step, its points merged.
  struct TouchingPair {
    PairKey key;
    SimulatedCollider* a;
    SimulatedCollider* b;
    bool trigger;
    size_t firstPoint, pointCount;  // in touchingPoints
    btVector3 normalToA{0, 0, 0};
  };
  std::vector<TouchPoint> touchScratch;
  std::vector<TouchingPair> touching;
  std::vector<Vec3> touchingPoints;
  std::vector<PairKey> begunPairs;
  Contact enterContact;  // what an enter's callbacks are handed
  // Reads Bullet's manifolds into `touching`, in pair order.
  void readTouchingPairs();
  // After a step: diffs the touching pairs against the last step's and raises the events.
  void raiseContactEvents();

  // ---- the step (step.cpp) ----
  void pushMovedTransforms();
  void writePosesBack();
  // writePosesBack's working lists, kept so that a step allocates nothing.
  struct WriteEntry {
    int depth;
    size_t index;
    SimulatedBody* body;
    bool skipped;
  };
  std::vector<WriteEntry> writeOrder;
  std::vector<const Transform*> rewrittenTransforms;
};

// Asked for every candidate pair and ray hit: kept inline.
inline PhysicsWorld::Impl::FilterInfo PhysicsWorld::Impl::filterInfoOf(const btCollisionObject* o) {
  FilterInfo s;
  if (o->getUserIndex() == physics_detail::kBodyObject) {
    auto* b = static_cast<SimulatedBody*>(o->getUserPointer());
    s.body = b;
    s.layer = b->layer;
  } else if (o->getUserIndex() == physics_detail::kColliderObject) {
    auto* c = static_cast<SimulatedCollider*>(o->getUserPointer());
    s.body = c->body;
    s.collider = c;
    s.layer = c->layer;
    s.trigger = c->trigger;
  }
  return s;
}

inline PhysicsWorld::Impl::SimulatedCollider* PhysicsWorld::Impl::colliderOfShape(
    const btCollisionObject* o, int index) const {
  if (o->getUserIndex() == physics_detail::kColliderObject)
    return static_cast<SimulatedCollider*>(o->getUserPointer());
  if (o->getUserIndex() != physics_detail::kBodyObject) return nullptr;
  auto* b = static_cast<SimulatedBody*>(o->getUserPointer());
  if (b->solids.empty()) return nullptr;
  if (!b->compound) return b->solids.front();
  return index >= 0 && index < static_cast<int>(b->solids.size()) ? b->solids[index] : nullptr;
}

}  // namespace hh
