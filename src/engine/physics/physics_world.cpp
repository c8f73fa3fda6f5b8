// PhysicsWorld: the Bullet world behind it, its settings, and what each Bullet object stands for.
//
// The rest of PhysicsWorld, by concern (PhysicsWorld::Impl in physics_internal.h lists them):
//   layer_matrix.cpp             which layers meet, the broadphase pair filter
//   bullet_memory.cpp            Bullet's memory, kept for reuse
//   joint_warm_start_solver.*    the solver that starts joints from the last step's impulses
//   collider_shapes.cpp          Bullet shapes from collider settings
//   colliders.cpp                colliders joining and leaving: static, on a body, triggers
//   bodies.cpp                   bodies joining and leaving, mass and inertia, placement
//   joints.cpp                   fixed and ragdoll joints, their loads, overloads and breaks
//   contact_events.cpp           trigger and collision enter/exit
//   step.cpp                     one fixed step, poses in and out
//   exact_raycast.cpp            ray casts, exact on boxes, spheres and capsules
//   components.cpp               the components' own settings, handed over to the above
#include <algorithm>
#include <bit>
#include <cstdint>

#include "engine/physics/physics_internal.h"

namespace hh {

using namespace physics_detail;

void BoundsKeepingBroadphase::keepBounds(btBroadphaseProxy* absproxy) {
  // setAabb's own steps for bounds that have not changed.
  auto* proxy = static_cast<btDbvtProxy*>(absproxy);
  ++m_updates_call;
  btDbvtProxy*& from = m_stageRoots[proxy->stage];
  if (proxy->links[0])
    proxy->links[0]->links[1] = proxy->links[1];
  else
    from = proxy->links[1];
  if (proxy->links[1]) proxy->links[1]->links[0] = proxy->links[0];
  proxy->stage = m_stageCurrent;
  btDbvtProxy*& to = m_stageRoots[m_stageCurrent];
  proxy->links[0] = nullptr;
  proxy->links[1] = to;
  if (to) to->links[0] = proxy;
  to = proxy;
}

bool BoundsKeepingBroadphase::inMovingSet(const btBroadphaseProxy* proxy) const {
  return static_cast<const btDbvtProxy*>(proxy)->stage != STAGECOUNT;
}

void MovedBoundsWorld::updateAabbs() {
  // Bullet's own pass bounds every active object, in this order.
  for (int i = 0; i < m_collisionObjects.size(); ++i) {
    btCollisionObject* o = m_collisionObjects[i];
    if (!o->isActive()) continue;
    btBroadphaseProxy* proxy = o->getBroadphaseHandle();
    const bool placedByUs = o->isStaticOrKinematicObject();
    if (placedByUs && proxy && proxy->m_uniqueId <= boundedProxies_ &&
        broadphase_.inMovingSet(proxy))
      broadphase_.keepBounds(proxy);
    else
      updateSingleAabb(o);
  }
  boundedProxies_ = broadphase_.m_gid;
}

PhysicsWorld::Impl::Impl() {
  useBulletMemoryPool();
  makeBulletWorld();
  // Room for a busy level's contacts from the start, so that a step that sees more of them
  // than any before still takes no memory.
  constexpr size_t kPairs = 128;
  touchingPairs.reserve(kPairs);
  nextTouchingPairs.reserve(kPairs);
  endedPairs.reserve(kPairs);
  begunPairs.reserve(kPairs);
  touching.reserve(kPairs);
  touchScratch.reserve(4 * kPairs);
  touchingPoints.reserve(4 * kPairs);
  enterContact.points.reserve(8);
}

PhysicsWorld::Impl::~Impl() {
  for (auto& j : joints) {
    if (j->constraint) bullet->world.removeConstraint(j->constraint.get());
    j->component->simulated_ = nullptr;
  }
  for (auto& b : bodies) {
    if (b->body && b->body->isInWorld()) bullet->world.removeRigidBody(b->body.get());
    b->component->simulated_ = nullptr;
  }
  for (auto& c : colliders) {
    if (c->object) bullet->world.removeCollisionObject(c->object.get());
    c->component->simulated_ = nullptr;
  }
  joints.clear();
  bodies.clear();
  colliders.clear();
  bullet.reset();
}

void PhysicsWorld::Impl::makeBulletWorld() {
  bullet = std::make_unique<BulletWorld>();
  btDiscreteDynamicsWorld& w = bullet->world;
  w.setGravity(toBullet(gravity));
  w.getDispatchInfo().m_deterministicOverlappingPairs = true;
  // Bounds of what sleeps (resting kinematic holds) stay as they are; whatever is placed gets
  // its bounds updated where it is placed.
  w.setForceUpdateAllAabbs(false);
  w.getPairCache()->setOverlapFilterCallback(&bullet->filter);
  btContactSolverInfo& s = w.getSolverInfo();
  s.m_numIterations = iterations;
  s.m_solverMode = SOLVER_USE_WARMSTARTING | SOLVER_SIMD;  // never randomised
  bullet->filter.matrix = &layerMatrix;
  layerMatrix.changed = false;  // what joins the new world takes the matrix as it is
}

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld& PhysicsWorld::of(World& world) {
  if (PhysicsWorld* p = world.system<PhysicsWorld>()) return *p;
  return world.addSystem(std::make_unique<PhysicsWorld>());
}

void PhysicsWorld::sceneUnloaded() {
  // A fresh Bullet world and layer matrix, holding what survived the load in its old order;
  // the next scene's rules state its layer pairs afresh.
  Impl& m = *impl_;
  for (auto& j : m.joints) m.bullet->world.removeConstraint(j->constraint.get());
  for (auto& b : m.bodies) m.removeBodyFromBullet(*b);
  for (auto& c : m.colliders)
    if (c->object && c->object->getBroadphaseHandle())
      m.bullet->world.removeCollisionObject(c->object.get());
  m.layerMatrix.reset();
  m.overloadedJoints.clear();
  m.makeBulletWorld();
  for (auto& b : m.bodies) m.addBodyToBullet(*b);
  for (auto& c : m.colliders)
    if (c->object) {
      m.bullet->world.addCollisionObject(c->object.get(), static_cast<int>(layers::bit(c->layer)),
                                         static_cast<int>(m.layerMatrix.mask(c->layer)));
    }
  for (auto& j : m.joints)
    m.bullet->world.addConstraint(j->constraint.get(), !j->component->enableCollision());
}

Vec3 PhysicsWorld::gravity() const {
  return impl_->gravity;
}

void PhysicsWorld::setGravity(Vec3 g) {
  impl_->gravity = g;
  impl_->bullet->world.setGravity(toBullet(g));
  for (auto& b : impl_->bodies) impl_->applyBodySettings(*b);
}

int PhysicsWorld::solverIterations() const {
  return impl_->iterations;
}

void PhysicsWorld::setSolverIterations(int n) {
  impl_->iterations = std::max(n, 1);
  impl_->bullet->world.getSolverInfo().m_numIterations = impl_->iterations;
}

namespace {

// FNV-1a over the bytes of each float's bits, so that a one-ulp change shows.
class BitHash {
 public:
  void add(btScalar f) {
    const uint32_t bits = std::bit_cast<uint32_t>(f);
    for (int i = 0; i < 4; ++i) {
      value_ ^= (bits >> (8 * i)) & 0xffu;
      value_ *= 0x100000001b3ull;
    }
  }
  void add(const btVector3& v) {
    add(v.x());
    add(v.y());
    add(v.z());
  }
  uint64_t value() const { return value_; }

 private:
  uint64_t value_ = 0xcbf29ce484222325ull;
};

}  // namespace

uint64_t PhysicsWorld::stateHash() const {
  BitHash h;
  if (!impl_->bullet) return h.value();
  const btCollisionObjectArray& objects = impl_->bullet->world.getCollisionObjectArray();
  for (int i = 0; i < objects.size(); ++i) {
    const btRigidBody* body = btRigidBody::upcast(objects[i]);
    if (!body) continue;
    const btTransform& t = body->getWorldTransform();
    h.add(t.getOrigin());
    for (int row = 0; row < 3; ++row) h.add(t.getBasis()[row]);
    h.add(body->getLinearVelocity());
    h.add(body->getAngularVelocity());
  }
  return h.value();
}

size_t PhysicsWorld::bodyCount() const {
  return impl_->bodies.size();
}

size_t PhysicsWorld::colliderCount() const {
  size_t n = 0;
  for (auto& c : impl_->colliders) n += c->shape ? 1 : 0;
  return n;
}

size_t PhysicsWorld::jointCount() const {
  return impl_->joints.size();
}

}  // namespace hh
