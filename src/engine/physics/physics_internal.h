// Private to the physics folder: the records that tie components to Bullet objects.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/physics/physics.h"

namespace hh::physics_detail {

inline btVector3 bt(Vec3 v) { return {v.x, v.y, v.z}; }
inline btQuaternion bt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline btTransform bt(Vec3 p, Quat q) { return btTransform(bt(q), bt(p)); }
inline Vec3 hv(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline Quat hq(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

// userIndex of the Bullet objects we create, telling what userPointer holds.
enum ObjectKind : int { kBodyObject = 1, kColliderObject = 2 };

struct BodyRec;

struct ColliderRec {
  Collider* comp = nullptr;
  uint64_t seq = 0;              // join order: the contact pair order
  BodyRec* body = nullptr;       // null: static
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
  // The object's world pose when last read (static colliders follow it).
  Vec3 syncedPos{};
  Quat syncedRot{};
};

struct BodyRec {
  RigidBody* comp = nullptr;
  uint64_t seq = 0;
  int layer = 0;
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btEmptyShape> empty;
  std::vector<ColliderRec*> solids;    // shape children, in join order
  std::vector<ColliderRec*> triggers;
  // The Transform's world pose as last written or pushed; a difference means code moved it.
  Vec3 syncedPos{};
  Quat syncedRot{};
  // The Bullet pose last written into the Transform: while it holds, there is nothing to write.
  btTransform writtenPose = btTransform::getIdentity();
  bool written = false;
  bool kinematic() const { return comp->isKinematic(); }
};

struct JointRec {
  Joint* comp = nullptr;
  uint64_t seq = 0;
  BodyRec* a = nullptr;
  BodyRec* b = nullptr;  // null: the world
  std::unique_ptr<btTypedConstraint> constraint;
  btJointFeedback feedback;
  btVector3 pivotInA{0, 0, 0};
};

}  // namespace hh::physics_detail

namespace hh {

struct PhysicsWorld::Impl {
  using BodyRec = physics_detail::BodyRec;
  using ColliderRec = physics_detail::ColliderRec;
  using JointRec = physics_detail::JointRec;

  Impl();
  ~Impl();

  // The Bullet world, rebuilt whole on a scene load.
  struct Sim;
  std::unique_ptr<Sim> sim;
  void makeSim();

  Vec3 gravity{0, -9.81f, 0};
  int iterations = 15;  // what the hanging climber needs (climber.h)

  std::vector<std::unique_ptr<BodyRec>> bodies;        // join order
  std::vector<std::unique_ptr<ColliderRec>> colliders;  // join order
  std::vector<std::unique_ptr<JointRec>> joints;        // join order
  std::vector<Ref<Joint>> waiting;                      // enabled joints missing a body
  uint64_t nextSeq = 1;
  uint64_t layerVersion = 0;

  // Contacts that have begun and not yet ended, by the pair's join order.
  struct PairState {
    Collider* a = nullptr;  // lower seq
    Collider* b = nullptr;
    bool trigger = false;
    bool toldA = false, toldB = false;  // enter delivered to that side
  };
  using PairKey = std::pair<uint64_t, uint64_t>;
  std::map<PairKey, PairState> touching;
  std::vector<PairState> endedQueue;  // ended contacts whose exits are still to be told
  int dispatching = 0;                // callbacks under way
  void deliverEnded();

  // ---- membership ----
  void addBody(RigidBody& rb);
  void removeBody(RigidBody& rb);
  void addCollider(Collider& c);
  void removeCollider(Collider& c);
  void rebuildCollider(Collider& c);
  void addJoint(Joint& j);
  void removeJoint(Joint& j);
  bool connectJoint(Joint& j);
  void retryWaiting();
  void setKinematic(BodyRec& b, bool on);
  void applyBodySettings(BodyRec& b);

  // ---- internals ----
  void attachToBody(ColliderRec& c, BodyRec& b);
  void makeStatic(ColliderRec& c);
  void releaseBullet(ColliderRec& c);
  bool buildShape(ColliderRec& c, Vec3 scale);
  void rebuildBodyShape(BodyRec& b);
  void addBodyToSim(BodyRec& b);
  void removeBodyFromSim(BodyRec& b);
  void addColliderObject(ColliderRec& c);
  void detachJointsOf(BodyRec& b);
  void destroyJointRec(JointRec& j, bool wait);
  void syncTriggers(BodyRec& b);
  void placeBody(BodyRec& b, Vec3 pos, Quat rot, bool setPos, bool setRot);
  void refreshProxy(btCollisionObject* o);
  void endContactsOf(Collider& c, bool tellSelf);
  BodyRec* findOwner(Collider& c) const;

  // ---- the step ----
  void pushTransforms();
  void writeBack();
  // writeBack's working lists, kept so that a step allocates nothing.
  struct WriteEntry {
    int depth;
    size_t index;
    BodyRec* body;
    bool skipped;
  };
  std::vector<WriteEntry> writeOrder;
  std::vector<const Transform*> rewritten;
  void updateJoints();
  void updateContacts();

  // Filter data of one side of a pair.
  struct Side {
    BodyRec* body = nullptr;
    ColliderRec* collider = nullptr;  // null for a body's compound
    int layer = 0;
    bool trigger = false;
  };
  static Side side(const btCollisionObject* o);
  ColliderRec* colliderAt(const btCollisionObject* o, int index) const;
};

}  // namespace hh
