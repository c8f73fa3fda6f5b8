// PhysicsWorld: membership of bodies, colliders and joints in the Bullet world, the fixed
// step, joint breaks, contact events and ray casts.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/physics/physics_internal.h"
#include "engine/platform/log.h"

namespace hh {

using namespace physics_detail;

// ---- the layer collision matrix ------------------------------------------------------------

namespace {

std::array<uint32_t, layers::kCount>& matrix() {
  static std::array<uint32_t, layers::kCount> m = [] {
    std::array<uint32_t, layers::kCount> a{};
    a.fill(physics::kAllLayers);
    return a;
  }();
  return m;
}
uint64_t gLayerVersion = 0;

bool validLayer(int l) { return l >= 0 && l < layers::kCount; }

// A solid pair counts as touching within this gap: it keeps a resting body from flickering.
constexpr float kTouchGap = 0.01f;
constexpr float kMaxRayLength = 1e5f;

bool dying(const SceneObject& o) {
  for (const Transform* t = &o.transform(); t; t = t->parent())
    if (t->object().isDestroyed()) return true;
  return false;
}

// A collider that should stay in the simulation after its body goes.
bool staysLive(const Collider& c) {
  return !c.isDestroyed() && c.isActiveAndEnabled() && !dying(c.object());
}

bool alive(const Collider* c) { return c && !c->isDestroyed() && !dying(c->object()); }

}  // namespace

namespace physics {

void setLayerCollision(int a, int b, bool collide) {
  if (!validLayer(a) || !validLayer(b)) return;
  auto& m = matrix();
  if (collide) {
    m[a] |= 1u << b;
    m[b] |= 1u << a;
  } else {
    m[a] &= ~(1u << b);
    m[b] &= ~(1u << a);
  }
  ++gLayerVersion;
}

bool layerCollision(int a, int b) {
  if (!validLayer(a) || !validLayer(b)) return false;
  return (matrix()[a] >> b) & 1u;
}

uint32_t collisionMask(int layer) { return validLayer(layer) ? matrix()[layer] : 0; }

void resetLayerCollisions() {
  matrix().fill(kAllLayers);
  ++gLayerVersion;
}

std::optional<RaycastHit> raycast(const Ray& ray, float maxDistance, uint32_t layerMask) {
  if (!World::hasCurrent()) return std::nullopt;
  PhysicsWorld* p = World::current().system<PhysicsWorld>();
  if (!p) return std::nullopt;
  return p->raycast(ray, maxDistance, layerMask);
}

}  // namespace physics

// ---- the Bullet world ----------------------------------------------------------------------

namespace {

struct PairFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    auto a = PhysicsWorld::Impl::side(static_cast<const btCollisionObject*>(p0->m_clientObject));
    auto b = PhysicsWorld::Impl::side(static_cast<const btCollisionObject*>(p1->m_clientObject));
    // Static with static never meets; nor does a body with its own colliders.
    if ((!a.body && !a.collider) || (!b.body && !b.collider)) return false;
    if (!a.body && !b.body) return false;
    if (a.body == b.body) return false;
    if (!a.collider && a.body->solids.empty()) return false;
    if (!b.collider && b.body->solids.empty()) return false;
    if (!physics::layerCollision(a.layer, b.layer)) return false;
    if (!a.trigger && !b.trigger) {
      // Solid contact needs something that moves under forces.
      bool aDynamic = a.body && !a.body->kinematic();
      bool bDynamic = b.body && !b.body->kinematic();
      if (!aDynamic && !bDynamic) return false;
    }
    return true;
  }
};

}  // namespace

// Bullet warm-starts contacts but starts every joint from zero impulse each step, so a joint
// under a steady load never converges: a 4 kg box on a 1 m lever sags 8 cm at 15 iterations.
// This solver starts each joint row from a part of its impulse of the step before.
class JointWarmStartSolver : public btSequentialImpulseConstraintSolver {
 public:
  void nextStep() {
    std::swap(last_, now_);
    std::swap(lastImpulses_, nowImpulses_);
    now_.clear();
    nowImpulses_.clear();
    std::sort(last_.begin(), last_.end(), [](const Rows& a, const Rows& b) { return a.owner < b.owner; });
  }
  // Measured on the climber: 0.7 and more keep a stretched climber jittering (0.7 also a
  // relaxed one); 0.25 takes a quarter off the sag and the climber rests within 2 s.
  float factor = 0.25f;

 protected:
  btScalar solveGroupCacheFriendlySetup(btCollisionObject** bodies, int numBodies,
                                        btPersistentManifold** manifolds, int numManifolds,
                                        btTypedConstraint** constraints, int numConstraints,
                                        const btContactSolverInfo& info, btIDebugDraw* draw) override {
    btScalar r = btSequentialImpulseConstraintSolver::solveGroupCacheFriendlySetup(
        bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, draw);
    btConstraintArray& rows = m_tmpSolverNonContactConstraintPool;
    int n = rows.size();
    for (int i = 0; i < n;) {
      const void* owner = rows[i].m_originalContactPoint;
      int end = i;
      while (end < n && rows[end].m_originalContactPoint == owner) ++end;
      const Rows* before = lastRowsOf(owner);
      // A changed row count (a limit came or went) means the rows no longer line up.
      if (before && before->count == end - i) {
        for (int k = i; k < end; ++k) {
          btSolverConstraint& c = rows[k];
          btScalar last = lastImpulses_[before->begin + (k - i)];
          btScalar imp = btMax(c.m_lowerLimit, btMin(c.m_upperLimit, last * factor));
          c.m_appliedImpulse = imp;
          btSolverBody& a = m_tmpSolverBodyPool[c.m_solverBodyIdA];
          btSolverBody& b = m_tmpSolverBodyPool[c.m_solverBodyIdB];
          a.internalApplyImpulse(c.m_contactNormal1 * a.internalGetInvMass(), c.m_angularComponentA, imp);
          b.internalApplyImpulse(c.m_contactNormal2 * b.internalGetInvMass(), c.m_angularComponentB, imp);
        }
      }
      i = end;
    }
    return r;
  }

  btScalar solveGroupCacheFriendlyFinish(btCollisionObject** bodies, int numBodies,
                                         const btContactSolverInfo& info) override {
    btConstraintArray& rows = m_tmpSolverNonContactConstraintPool;
    for (int i = 0; i < rows.size(); ++i) {
      const void* owner = rows[i].m_originalContactPoint;
      if (now_.empty() || now_.back().owner != owner)
        now_.push_back({owner, static_cast<int>(nowImpulses_.size()), 0});
      ++now_.back().count;
      nowImpulses_.push_back(btScalar(rows[i].m_appliedImpulse));
    }
    return btSequentialImpulseConstraintSolver::solveGroupCacheFriendlyFinish(bodies, numBodies, info);
  }

 private:
  // One joint's rows in the step: kept flat and reused, so a step allocates nothing.
  struct Rows {
    const void* owner;
    int begin, count;
  };
  const Rows* lastRowsOf(const void* owner) const {
    auto it = std::lower_bound(last_.begin(), last_.end(), owner,
                               [](const Rows& r, const void* o) { return r.owner < o; });
    return it != last_.end() && it->owner == owner ? &*it : nullptr;
  }
  std::vector<Rows> last_, now_;
  std::vector<btScalar> lastImpulses_, nowImpulses_;
};

struct PhysicsWorld::Impl::Sim {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  JointWarmStartSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  PairFilter filter;
};

PhysicsWorld::Impl::Impl() { makeSim(); }

PhysicsWorld::Impl::~Impl() {
  for (auto& j : joints) {
    if (j->constraint) sim->world.removeConstraint(j->constraint.get());
    j->comp->rec_ = nullptr;
  }
  for (auto& b : bodies) {
    if (b->body && b->body->isInWorld()) sim->world.removeRigidBody(b->body.get());
    b->comp->rec_ = nullptr;
  }
  for (auto& c : colliders) {
    if (c->object) sim->world.removeCollisionObject(c->object.get());
    c->comp->rec_ = nullptr;
  }
  joints.clear();
  bodies.clear();
  colliders.clear();
  sim.reset();
}

void PhysicsWorld::Impl::makeSim() {
  sim = std::make_unique<Sim>();
  btDiscreteDynamicsWorld& w = sim->world;
  w.setGravity(bt(gravity));
  w.getDispatchInfo().m_deterministicOverlappingPairs = true;
  w.getPairCache()->setOverlapFilterCallback(&sim->filter);
  btContactSolverInfo& s = w.getSolverInfo();
  s.m_numIterations = iterations;
  s.m_solverMode = SOLVER_USE_WARMSTARTING | SOLVER_SIMD;  // never randomised
  layerVersion = gLayerVersion;
}

PhysicsWorld::Impl::Side PhysicsWorld::Impl::side(const btCollisionObject* o) {
  Side s;
  if (o->getUserIndex() == kBodyObject) {
    auto* b = static_cast<BodyRec*>(o->getUserPointer());
    s.body = b;
    s.layer = b->layer;
  } else if (o->getUserIndex() == kColliderObject) {
    auto* c = static_cast<ColliderRec*>(o->getUserPointer());
    s.body = c->body;
    s.collider = c;
    s.layer = c->layer;
    s.trigger = c->trigger;
  }
  return s;
}

PhysicsWorld::Impl::ColliderRec* PhysicsWorld::Impl::colliderAt(const btCollisionObject* o,
                                                                int index) const {
  if (o->getUserIndex() == kColliderObject) return static_cast<ColliderRec*>(o->getUserPointer());
  if (o->getUserIndex() != kBodyObject) return nullptr;
  auto* b = static_cast<BodyRec*>(o->getUserPointer());
  if (b->solids.empty()) return nullptr;
  if (!b->compound) return b->solids.front();
  return index >= 0 && index < static_cast<int>(b->solids.size()) ? b->solids[index] : nullptr;
}

void PhysicsWorld::Impl::refreshProxy(btCollisionObject* o) {
  if (!o || !o->getBroadphaseHandle()) return;
  int layer = side(o).layer;
  o->getBroadphaseHandle()->m_collisionFilterGroup = static_cast<int>(layers::bit(layer));
  o->getBroadphaseHandle()->m_collisionFilterMask = static_cast<int>(physics::collisionMask(layer));
  sim->world.refreshBroadphaseProxy(o);
}

// ---- shapes --------------------------------------------------------------------------------

namespace {

Vec3 absScale(const SceneObject& o) {
  Vec3 s = o.transform().lossyScale();
  return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
}

float volumeOf(const btCollisionShape* s) {
  switch (s->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
      btVector3 h = static_cast<const btBoxShape*>(s)->getHalfExtentsWithMargin();
      return 8 * h.x() * h.y() * h.z();
    }
    case SPHERE_SHAPE_PROXYTYPE: {
      float r = static_cast<const btSphereShape*>(s)->getRadius();
      return 4.18879f * r * r * r;
    }
    case CAPSULE_SHAPE_PROXYTYPE: {
      auto* c = static_cast<const btCapsuleShape*>(s);
      float r = c->getRadius(), h = 2 * c->getHalfHeight();
      return 3.14159265f * r * r * h + 4.18879f * r * r * r;
    }
    default:
      return 0;
  }
}

}  // namespace

bool PhysicsWorld::Impl::buildShape(ColliderRec& c, Vec3 scale) {
  constexpr float kMin = 1e-4f;
  c.shape.reset();
  c.meshArray.reset();
  Collider* comp = c.comp;
  if (auto* box = dynamic_cast<BoxCollider*>(comp)) {
    Vec3 s = hh::scale(box->size(), scale);
    c.shape = std::make_unique<btBoxShape>(btVector3(std::max(std::fabs(s.x) / 2, kMin),
                                                     std::max(std::fabs(s.y) / 2, kMin),
                                                     std::max(std::fabs(s.z) / 2, kMin)));
  } else if (auto* sphere = dynamic_cast<SphereCollider*>(comp)) {
    float k = std::max({scale.x, scale.y, scale.z});
    c.shape = std::make_unique<btSphereShape>(std::max(std::fabs(sphere->radius()) * k, kMin));
  } else if (auto* cap = dynamic_cast<CapsuleCollider*>(comp)) {
    int axis = static_cast<int>(cap->axis());
    float along = axis == 0 ? scale.x : axis == 1 ? scale.y : scale.z;
    float across = axis == 0 ? std::max(scale.y, scale.z)
                   : axis == 1 ? std::max(scale.x, scale.z)
                               : std::max(scale.x, scale.y);
    float r = std::max(std::fabs(cap->radius()) * across, kMin);
    float cylinder = std::max(std::fabs(cap->height()) * along - 2 * r, 0.0f);
    if (axis == 0) c.shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
    else if (axis == 2) c.shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
    else c.shape = std::make_unique<btCapsuleShape>(r, cylinder);
  } else if (auto* mesh = dynamic_cast<MeshCollider*>(comp)) {
    const auto& v = mesh->vertices();
    const auto& idx = mesh->indices();
    size_t triangles = idx.size() / 3;
    for (int i : idx)
      if (i < 0 || static_cast<size_t>(i) >= v.size()) {
        log::error("MeshCollider on '" + comp->object().name() + "': index out of range");
        return false;
      }
    if (triangles == 0) return false;
    c.meshVertices.clear();
    for (Vec3 p : v) {
      Vec3 q = hh::scale(p, comp->object().transform().lossyScale());
      c.meshVertices.insert(c.meshVertices.end(), {q.x, q.y, q.z});
    }
    c.meshIndices.assign(idx.begin(), idx.begin() + static_cast<long>(triangles * 3));
    btIndexedMesh part;
    part.m_numTriangles = static_cast<int>(triangles);
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(c.meshIndices.data());
    part.m_triangleIndexStride = 3 * sizeof(int);
    part.m_numVertices = static_cast<int>(v.size());
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(c.meshVertices.data());
    part.m_vertexStride = 3 * sizeof(btScalar);
    part.m_indexType = PHY_INTEGER;
    part.m_vertexType = PHY_FLOAT;
    c.meshArray = std::make_unique<btTriangleIndexVertexArray>();
    c.meshArray->addIndexedMesh(part, PHY_INTEGER);
    c.shape = std::make_unique<btBvhTriangleMeshShape>(c.meshArray.get(), true);
  }
  return c.shape != nullptr;
}

// ---- colliders -----------------------------------------------------------------------------

PhysicsWorld::Impl::BodyRec* PhysicsWorld::Impl::findOwner(Collider& c) const {
  for (Transform* t = &c.object().transform(); t; t = t->parent())
    for (auto& comp : t->object().components())
      if (auto* rb = dynamic_cast<RigidBody*>(comp.get()); rb && rb->rec_) return rb->rec_;
  return nullptr;
}

void PhysicsWorld::Impl::releaseBullet(ColliderRec& c) {
  if (c.object) {
    if (c.object->getBroadphaseHandle()) sim->world.removeCollisionObject(c.object.get());
    c.object.reset();
  }
  c.childIndex = -1;
}

void PhysicsWorld::Impl::addColliderObject(ColliderRec& c) {
  btCollisionObject& o = *c.object;
  o.setUserIndex(kColliderObject);
  o.setUserPointer(&c);
  o.setActivationState(DISABLE_DEACTIVATION);
  int group = static_cast<int>(layers::bit(c.layer));
  int mask = static_cast<int>(physics::collisionMask(c.layer));
  sim->world.addCollisionObject(&o, group, mask);
}

void PhysicsWorld::Impl::makeStatic(ColliderRec& c) {
  releaseBullet(c);
  c.body = nullptr;
  SceneObject& o = c.comp->object();
  Vec3 s = absScale(o);
  if (!buildShape(c, s)) return;
  c.syncedPos = o.transform().position();
  c.syncedRot = o.transform().rotation();
  c.offset = btTransform(btQuaternion::getIdentity(), bt(hh::scale(c.comp->center(), s)));
  c.object = std::make_unique<btCollisionObject>();
  c.object->setCollisionShape(c.shape.get());
  int flags = btCollisionObject::CF_STATIC_OBJECT;
  if (c.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  c.object->setCollisionFlags(flags);
  c.object->setWorldTransform(bt(c.syncedPos, c.syncedRot) * c.offset);
  addColliderObject(c);
}

void PhysicsWorld::Impl::attachToBody(ColliderRec& c, BodyRec& b) {
  releaseBullet(c);
  c.body = &b;
  SceneObject& o = c.comp->object();
  Vec3 s = absScale(o);
  if (!buildShape(c, s)) return;
  if (dynamic_cast<MeshCollider*>(c.comp)) {
    log::error("MeshCollider on '" + o.name() + "' is static only; a body leaves it out");
    c.shape.reset();
    return;
  }
  Transform& bt0 = b.comp->transform();
  btTransform bodyPose = bt(bt0.position(), bt0.rotation());
  btTransform objPose = bt(o.transform().position(), o.transform().rotation());
  c.offset = bodyPose.inverse() * objPose *
             btTransform(btQuaternion::getIdentity(), bt(hh::scale(c.comp->center(), s)));
  auto bySeq = [](ColliderRec* x, ColliderRec* y) { return x->seq < y->seq; };
  if (c.trigger) {
    b.triggers.insert(std::upper_bound(b.triggers.begin(), b.triggers.end(), &c, bySeq), &c);
    c.object = std::make_unique<btCollisionObject>();
    c.object->setCollisionShape(c.shape.get());
    c.object->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                                btCollisionObject::CF_NO_CONTACT_RESPONSE);
    c.object->setWorldTransform(b.body->getWorldTransform() * c.offset);
    addColliderObject(c);
  } else {
    b.solids.insert(std::upper_bound(b.solids.begin(), b.solids.end(), &c, bySeq), &c);
  }
}

void PhysicsWorld::Impl::addCollider(Collider& comp) {
  if (comp.rec_) return;
  auto rec = std::make_unique<ColliderRec>();
  ColliderRec& c = *rec;
  c.comp = &comp;
  c.seq = nextSeq++;
  c.layer = comp.object().layer();
  c.trigger = comp.isTrigger();
  comp.rec_ = &c;
  colliders.push_back(std::move(rec));
  if (BodyRec* b = findOwner(comp)) {
    attachToBody(c, *b);
    if (!c.trigger) rebuildBodyShape(*b);
  } else {
    makeStatic(c);
  }
}

void PhysicsWorld::Impl::removeCollider(Collider& comp) {
  ColliderRec* c = comp.rec_;
  if (!c) return;
  endContactsOf(comp, alive(&comp));
  BodyRec* b = c->body;
  releaseBullet(*c);
  if (b) {
    bool solid = std::erase(b->solids, c) > 0;
    std::erase(b->triggers, c);
    if (solid) rebuildBodyShape(*b);
  }
  comp.rec_ = nullptr;
  std::erase_if(colliders, [&](const std::unique_ptr<ColliderRec>& p) { return p.get() == c; });
}

void PhysicsWorld::Impl::rebuildCollider(Collider& comp) {
  ColliderRec* c = comp.rec_;
  if (!c) return;
  BodyRec* b = c->body;
  bool wasSolid = b && std::erase(b->solids, c) > 0;
  if (b) std::erase(b->triggers, c);
  c->trigger = comp.isTrigger();
  if (b) {
    attachToBody(*c, *b);
    if (wasSolid || !c->trigger) rebuildBodyShape(*b);
  } else {
    makeStatic(*c);
  }
}

// ---- bodies --------------------------------------------------------------------------------

void PhysicsWorld::Impl::applyBodySettings(BodyRec& b) {
  btRigidBody& body = *b.body;
  RigidBody& rb = *b.comp;
  bool kinematic = rb.isKinematic();
  if (kinematic) {
    body.setMassProps(0, btVector3(0, 0, 0));
  } else {
    float mass = std::max(rb.mass(), 1e-6f);
    Vec3 inertia = rb.inertiaTensor();
    if (inertia == Vec3{}) {
      // Mass shared by volume; each shape's inertia moved to the body's origin.
      float total = 0;
      for (ColliderRec* c : b.solids) total += volumeOf(c->shape.get());
      btVector3 sum(0, 0, 0);
      for (ColliderRec* c : b.solids) {
        float v = volumeOf(c->shape.get());
        float m = total > 0 ? mass * v / total : mass / static_cast<float>(b.solids.size());
        btVector3 local;
        c->shape->calculateLocalInertia(m, local);
        const btMatrix3x3& r = c->offset.getBasis();
        const btVector3& d = c->offset.getOrigin();
        for (int i = 0; i < 3; ++i) {
          float rotated = 0;
          for (int k = 0; k < 3; ++k) rotated += r[i][k] * r[i][k] * local[k];
          float dd = d.length2() - d[i] * d[i];
          sum[i] += rotated + m * dd;
        }
      }
      if (b.solids.empty()) sum = btVector3(1, 1, 1) * (0.1f * mass);
      inertia = hv(sum);
    }
    body.setMassProps(mass, bt(inertia));
  }
  int flags = body.getCollisionFlags() &
              ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                btCollisionObject::CF_NO_CONTACT_RESPONSE);
  if (kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  if (b.solids.empty()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  body.setCollisionFlags(flags);
  body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
  body.setGravity(!kinematic && rb.useGravity() ? bt(gravity) : btVector3(0, 0, 0));
  body.setDamping(rb.linearDamping(), rb.angularDamping());
  body.updateInertiaTensor();
  body.setActivationState(DISABLE_DEACTIVATION);
}

void PhysicsWorld::Impl::addBodyToSim(BodyRec& b) {
  int group = static_cast<int>(layers::bit(b.layer));
  int mask = static_cast<int>(physics::collisionMask(b.layer));
  sim->world.addRigidBody(b.body.get(), group, mask);
  // addRigidBody may set the world's gravity; ours is per body.
  applyBodySettings(b);
}

void PhysicsWorld::Impl::removeBodyFromSim(BodyRec& b) {
  if (b.body->isInWorld()) sim->world.removeRigidBody(b.body.get());
}

void PhysicsWorld::Impl::rebuildBodyShape(BodyRec& b) {
  // Bullet needs the body out of the world while its shape changes; its joints go with it.
  std::vector<JointRec*> attached;
  for (auto& j : joints)
    if (j->constraint && (j->a == &b || j->b == &b)) {
      sim->world.removeConstraint(j->constraint.get());
      attached.push_back(j.get());
    }
  removeBodyFromSim(b);
  b.compound.reset();
  btCollisionShape* shape = nullptr;
  std::erase_if(b.solids, [](ColliderRec* c) { return !c->shape; });
  bool identity = b.solids.size() == 1 &&
                  b.solids[0]->offset.getOrigin() == btVector3(0, 0, 0) &&
                  b.solids[0]->offset.getRotation() == btQuaternion::getIdentity();
  if (identity) {
    shape = b.solids[0]->shape.get();
    b.solids[0]->childIndex = -1;
  } else if (!b.solids.empty()) {
    b.compound = std::make_unique<btCompoundShape>(false, static_cast<int>(b.solids.size()));
    for (size_t i = 0; i < b.solids.size(); ++i) {
      b.compound->addChildShape(b.solids[i]->offset, b.solids[i]->shape.get());
      b.solids[i]->childIndex = static_cast<int>(i);
    }
    shape = b.compound.get();
  } else {
    if (!b.empty) b.empty = std::make_unique<btEmptyShape>();
    shape = b.empty.get();
  }
  b.body->setCollisionShape(shape);
  addBodyToSim(b);
  for (JointRec* j : attached) sim->world.addConstraint(j->constraint.get(), !j->comp->enableCollision());
}

void PhysicsWorld::Impl::addBody(RigidBody& rb) {
  if (rb.rec_) return;
  auto rec = std::make_unique<BodyRec>();
  BodyRec& b = *rec;
  b.comp = &rb;
  b.seq = nextSeq++;
  SceneObject& o = rb.object();
  b.layer = o.layer();
  b.syncedPos = o.transform().position();
  b.syncedRot = o.transform().rotation();
  b.empty = std::make_unique<btEmptyShape>();
  btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, b.empty.get());
  b.body = std::make_unique<btRigidBody>(info);
  b.body->setUserIndex(kBodyObject);
  b.body->setUserPointer(&b);
  b.body->setWorldTransform(bt(b.syncedPos, b.syncedRot));
  b.body->setInterpolationWorldTransform(b.body->getWorldTransform());
  rb.rec_ = &b;
  bodies.push_back(std::move(rec));

  // Adopt the colliders of this subtree that no nearer body owns.
  std::vector<BodyRec*> losers;
  std::vector<SceneObject*> stack{&o};
  while (!stack.empty()) {
    SceneObject* cur = stack.back();
    stack.pop_back();
    for (auto& comp : cur->components())
      if (auto* col = dynamic_cast<Collider*>(comp.get()); col && col->rec_) {
        ColliderRec& c = *col->rec_;
        if (c.body && c.body != &b) {
          std::erase(c.body->solids, &c);
          std::erase(c.body->triggers, &c);
          if (std::find(losers.begin(), losers.end(), c.body) == losers.end()) losers.push_back(c.body);
        }
        attachToBody(c, b);
      }
    const auto& kids = cur->transform().children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
      SceneObject& k = (*it)->object();
      bool ownBody = false;
      for (auto& comp : k.components())
        if (auto* other = dynamic_cast<RigidBody*>(comp.get()); other && other->rec_) ownBody = true;
      if (!ownBody) stack.push_back(&k);
    }
  }
  rebuildBodyShape(b);
  for (BodyRec* l : losers) rebuildBodyShape(*l);
  b.body->setLinearVelocity(bt(rb.pendingVelocity_));
  b.body->setAngularVelocity(bt(rb.pendingAngularVelocity_));
  syncTriggers(b);
  retryWaiting();
}

void PhysicsWorld::Impl::removeBody(RigidBody& rb) {
  BodyRec* b = rb.rec_;
  if (!b) return;
  std::vector<ColliderRec*> own = b->solids;
  own.insert(own.end(), b->triggers.begin(), b->triggers.end());
  std::sort(own.begin(), own.end(), [](auto* x, auto* y) { return x->seq < y->seq; });
  for (ColliderRec* c : own) endContactsOf(*c->comp, alive(c->comp));
  detachJointsOf(*b);
  rb.pendingVelocity_ = hv(b->body->getLinearVelocity());
  rb.pendingAngularVelocity_ = hv(b->body->getAngularVelocity());
  removeBodyFromSim(*b);
  b->solids.clear();
  b->triggers.clear();
  rb.rec_ = nullptr;
  // Its colliders go to the next body up, or turn static.
  for (ColliderRec* c : own) {
    releaseBullet(*c);
    c->body = nullptr;
    Collider& comp = *c->comp;
    if (staysLive(comp)) {
      if (BodyRec* up = findOwner(comp)) {
        attachToBody(*c, *up);
        if (!c->trigger) rebuildBodyShape(*up);
      } else {
        makeStatic(*c);
      }
    } else {
      comp.rec_ = nullptr;
      std::erase_if(colliders, [&](const std::unique_ptr<ColliderRec>& p) { return p.get() == c; });
    }
  }
  std::erase_if(bodies, [&](const std::unique_ptr<BodyRec>& p) { return p.get() == b; });
}

void PhysicsWorld::Impl::setKinematic(BodyRec& b, bool /*on*/) {
  b.body->setLinearVelocity(btVector3(0, 0, 0));
  b.body->setAngularVelocity(btVector3(0, 0, 0));
  applyBodySettings(b);
  b.body->setInterpolationWorldTransform(b.body->getWorldTransform());
  // Which solid pairs exist depends on it.
  refreshProxy(b.body.get());
}

void PhysicsWorld::Impl::syncTriggers(BodyRec& b) {
  const btTransform& pose = b.body->getWorldTransform();
  for (ColliderRec* c : b.triggers) {
    if (!c->object) continue;
    c->object->setWorldTransform(pose * c->offset);
    if (c->object->getBroadphaseHandle()) sim->world.updateSingleAabb(c->object.get());
  }
}

void PhysicsWorld::Impl::placeBody(BodyRec& b, Vec3 pos, Quat rot, bool setPos, bool setRot) {
  btRigidBody& body = *b.body;
  btTransform t = body.getWorldTransform();
  if (setPos) t.setOrigin(bt(pos));
  if (setRot) t.setRotation(bt(rot.normalized()));
  if (b.kinematic()) {
    // Bullet derives the kinematic velocity from the last step's pose to this one.
    body.setWorldTransform(t);
  } else {
    body.setCenterOfMassTransform(t);
  }
  if (body.isInWorld()) sim->world.updateSingleAabb(&body);
  syncTriggers(b);
}

// ---- joints --------------------------------------------------------------------------------

namespace {

// An orthonormal frame whose first column is `primary` and whose `slot` column lies along
// `secondary` made perpendicular.
btMatrix3x3 frameBasis(Vec3 primary, Vec3 secondary, int slot) {
  btVector3 x = bt(primary);
  if (x.length2() < 1e-12f) x = btVector3(1, 0, 0);
  x.normalize();
  btVector3 s = bt(secondary);
  s -= x * x.dot(s);
  if (s.length2() < 1e-12f) {
    btVector3 alt = std::fabs(x.x()) < 0.9f ? btVector3(1, 0, 0) : btVector3(0, 1, 0);
    s = alt - x * x.dot(alt);
  }
  s.normalize();
  btVector3 cols[3];
  if (slot == 2) {  // (x, s x... ): x, y = s cross x, z = s
    cols[0] = x;
    cols[2] = s;
    cols[1] = s.cross(x);
  } else {  // hinge: z = primary, x = s, y = z cross x
    cols[2] = x;
    cols[0] = s;
    cols[1] = x.cross(s);
  }
  return btMatrix3x3(cols[0].x(), cols[1].x(), cols[2].x(), cols[0].y(), cols[1].y(), cols[2].y(),
                     cols[0].z(), cols[1].z(), cols[2].z());
}

}  // namespace

bool PhysicsWorld::Impl::connectJoint(Joint& j) {
  if (j.rec_) return true;
  RigidBody* a = j.object().getComponent<RigidBody>();
  if (!a || !a->rec_) return false;
  RigidBody* bComp = j.connectedBody();
  if (bComp == a) return false;
  if (bComp && !bComp->rec_) return false;
  BodyRec& A = *a->rec_;
  BodyRec* B = bComp ? bComp->rec_ : nullptr;

  btTransform frameA = btTransform::getIdentity();
  auto* rag = dynamic_cast<RagdollJoint*>(&j);
  if (rag) {
    bool hinge = rag->kind == RagdollJoint::Kind::Hinge;
    frameA = btTransform(frameBasis(rag->axis, rag->swingAxis, hinge ? 0 : 2), bt(rag->anchor));
  }
  btTransform inWorld = A.body->getWorldTransform() * frameA;
  btTransform frameB = B ? B->body->getWorldTransform().inverse() * inWorld : inWorld;
  btRigidBody& bodyB = B ? *B->body : btTypedConstraint::getFixedBody();

  auto rec = std::make_unique<JointRec>();
  rec->comp = &j;
  rec->seq = nextSeq++;
  rec->a = &A;
  rec->b = B;
  rec->pivotInA = frameA.getOrigin();
  if (!rag) {
    rec->constraint = std::make_unique<btFixedConstraint>(*A.body, bodyB, frameA, frameB);
  } else if (rag->kind == RagdollJoint::Kind::Hinge) {
    auto h = std::make_unique<btHingeConstraint>(*A.body, bodyB, frameA, frameB, false);
    h->setLimit(rag->minAngle * kDegToRad, rag->maxAngle * kDegToRad);
    rec->constraint = std::move(h);
  } else {
    auto c = std::make_unique<btConeTwistConstraint>(*A.body, bodyB, frameA, frameB);
    c->setLimit(rag->swing1 * kDegToRad, rag->swing2 * kDegToRad, rag->twist * kDegToRad);
    rec->constraint = std::move(c);
  }
  rec->feedback.m_appliedForceBodyA.setZero();
  rec->feedback.m_appliedTorqueBodyA.setZero();
  rec->feedback.m_appliedForceBodyB.setZero();
  rec->feedback.m_appliedTorqueBodyB.setZero();
  rec->constraint->setJointFeedback(&rec->feedback);
  rec->constraint->enableFeedback(true);
  sim->world.addConstraint(rec->constraint.get(), !j.enableCollision());
  j.rec_ = rec.get();
  j.force_ = Vec3{};
  j.torque_ = Vec3{};
  joints.push_back(std::move(rec));
  return true;
}

void PhysicsWorld::Impl::addJoint(Joint& j) {
  if (j.rec_) return;
  if (!connectJoint(j)) {
    for (auto& w : waiting)
      if (w.get() == &j) return;
    waiting.emplace_back(&j);
  }
}

void PhysicsWorld::Impl::destroyJointRec(JointRec& r, bool wait) {
  Joint& j = *r.comp;
  if (r.constraint) sim->world.removeConstraint(r.constraint.get());
  j.rec_ = nullptr;
  if (wait) {
    j.force_ = Vec3{};
    j.torque_ = Vec3{};
  }
  JointRec* p = &r;
  std::erase_if(joints, [&](const std::unique_ptr<JointRec>& q) { return q.get() == p; });
  if (wait && !j.isDestroyed() && j.isActiveAndEnabled()) waiting.emplace_back(&j);
}

void PhysicsWorld::Impl::removeJoint(Joint& j) {
  std::erase_if(waiting, [&](const Ref<Joint>& w) { return !w || w.get() == &j; });
  // A broken joint keeps the readings that broke it.
  if (!j.rec_) return;
  destroyJointRec(*j.rec_, false);
  j.force_ = Vec3{};
  j.torque_ = Vec3{};
}

void PhysicsWorld::Impl::detachJointsOf(BodyRec& b) {
  std::vector<JointRec*> hit;
  for (auto& j : joints)
    if (j->a == &b || j->b == &b) hit.push_back(j.get());
  for (JointRec* j : hit) destroyJointRec(*j, true);
}

void PhysicsWorld::Impl::retryWaiting() {
  if (waiting.empty()) return;
  auto list = std::move(waiting);
  waiting.clear();
  for (auto& w : list) {
    Joint* j = w.get();
    if (!j || j->isDestroyed() || !j->isActiveAndEnabled()) continue;
    if (!connectJoint(*j)) waiting.push_back(w);
  }
}

// ---- contacts ------------------------------------------------------------------------------

namespace {

std::vector<Component*> recipients(const Collider& c) {
  std::vector<Component*> out;
  for (auto& comp : c.object().components()) out.push_back(comp.get());
  if (RigidBody* rb = c.attachedRigidBody(); rb && &rb->object() != &c.object())
    for (auto& comp : rb->object().components()) out.push_back(comp.get());
  return out;
}

template <class F>
void tell(const Collider& c, const char* what, F fn) {
  for (Component* r : recipients(c))
    if (!r->isDestroyed() && r->isActiveAndEnabled())
      World::guarded(what, r, [&] { fn(*r); });
}

Vec3 velocityOf(const Collider* c) {
  RigidBody* rb = c ? c->attachedRigidBody() : nullptr;
  return rb ? rb->velocity() : Vec3{};
}

Contact contactFor(Collider& self, Collider& other, const std::vector<Vec3>& points, Vec3 normal) {
  Contact k;
  k.other = &other.object();
  k.otherCollider = &other;
  k.otherBody = other.attachedRigidBody();
  k.thisCollider = &self;
  k.points = points;
  k.normal = normal;
  k.relativeVelocity = velocityOf(&self) - velocityOf(&other);
  return k;
}

}  // namespace

void PhysicsWorld::Impl::endContactsOf(Collider& c, bool tellSelf) {
  // A scene going away tells nobody: the other side is about to go too.
  bool quiet = c.world().tearingDown();
  for (auto it = touching.begin(); it != touching.end();) {
    if (it->second.a == &c || it->second.b == &c) {
      PairState p = it->second;
      if (quiet) p.toldA = p.toldB = false;
      if (p.a == &c && !tellSelf) p.toldA = false;
      if (p.b == &c && !tellSelf) p.toldB = false;
      endedQueue.push_back(p);
      it = touching.erase(it);
    } else {
      ++it;
    }
  }
  // Inside a round of callbacks the exits wait for its end, so that no component hears an
  // exit before the enter that is still on its way to it.
  if (!dispatching) deliverEnded();
}

void PhysicsWorld::Impl::deliverEnded() {
  ++dispatching;
  while (!endedQueue.empty()) {
    PairState p = endedQueue.front();
    endedQueue.erase(endedQueue.begin());
    for (int s = 0; s < 2; ++s) {
      Collider* self = s == 0 ? p.a : p.b;
      Collider* other = s == 0 ? p.b : p.a;
      if (!(s == 0 ? p.toldA : p.toldB) || !alive(self)) continue;
      if (p.trigger) {
        tell(*self, "onTriggerExit", [&](Component& r) { r.onTriggerExit(*other); });
      } else {
        Contact k = contactFor(*self, *other, {}, Vec3{});
        tell(*self, "onCollisionExit", [&](Component& r) { r.onCollisionExit(k); });
      }
    }
  }
  --dispatching;
}

void PhysicsWorld::Impl::updateContacts() {
  struct Snap {
    PairKey key;
    ColliderRec* a;
    ColliderRec* b;
    bool trigger;
    std::vector<Vec3> points;
    btVector3 normalToA{0, 0, 0};
  };
  std::vector<Snap> now;
  btDispatcher& d = sim->dispatcher;
  int n = d.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = d.getManifoldByIndexInternal(i);
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    bool trigger = side(o0).trigger || side(o1).trigger;
    for (int k = 0; k < m->getNumContacts(); ++k) {
      const btManifoldPoint& pt = m->getContactPoint(k);
      if (pt.getDistance() > (trigger ? 0.0f : kTouchGap)) continue;
      ColliderRec* c0 = colliderAt(o0, pt.m_index0);
      ColliderRec* c1 = colliderAt(o1, pt.m_index1);
      if (!c0 || !c1 || c0 == c1) continue;
      bool flip = c1->seq < c0->seq;
      Snap s;
      s.a = flip ? c1 : c0;
      s.b = flip ? c0 : c1;
      s.key = {s.a->seq, s.b->seq};
      s.trigger = trigger;
      s.points.push_back(hv((pt.m_positionWorldOnA + pt.m_positionWorldOnB) * 0.5f));
      // m_normalWorldOnB points from body 1 towards body 0.
      s.normalToA = flip ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB;
      now.push_back(std::move(s));
    }
    // A sensor's manifold keeps stale points; start each step afresh.
    if (trigger) m->clearManifold();
  }
  std::stable_sort(now.begin(), now.end(), [](const Snap& x, const Snap& y) { return x.key < y.key; });
  // Merge the points of one pair.
  std::vector<Snap> pairs;
  for (Snap& s : now) {
    if (!pairs.empty() && pairs.back().key == s.key) {
      pairs.back().points.push_back(s.points.front());
      pairs.back().normalToA += s.normalToA;
    } else {
      pairs.push_back(std::move(s));
    }
  }

  std::vector<PairState> ended;
  std::vector<PairKey> begun;
  {
    auto it = touching.begin();
    size_t i = 0;
    while (it != touching.end() || i < pairs.size()) {
      if (i == pairs.size() || (it != touching.end() && it->first < pairs[i].key)) {
        ended.push_back(it->second);
        it = touching.erase(it);
      } else if (it == touching.end() || pairs[i].key < it->first) {
        PairState p;
        p.a = pairs[i].a->comp;
        p.b = pairs[i].b->comp;
        p.trigger = pairs[i].trigger;
        touching.emplace(pairs[i].key, p);
        begun.push_back(pairs[i].key);
        ++i;
      } else {
        if (it->second.trigger != pairs[i].trigger) {
          // A trigger flag changed: the old kind of contact ends, the new one begins.
          ended.push_back(it->second);
          it->second = PairState{pairs[i].a->comp, pairs[i].b->comp, pairs[i].trigger};
          begun.push_back(pairs[i].key);
        }
        ++it;
        ++i;
      }
    }
  }

  endedQueue.insert(endedQueue.end(), ended.begin(), ended.end());
  deliverEnded();

  ++dispatching;
  size_t cursor = 0;
  for (const PairKey& key : begun) {
    while (cursor < pairs.size() && pairs[cursor].key < key) ++cursor;
    const Snap& snap = pairs[cursor];
    for (int s = 0; s < 2; ++s) {
      // A callback may have ended this contact (a collider destroyed or disabled).
      auto it = touching.find(key);
      if (it == touching.end()) break;
      PairState& p = it->second;
      Collider* self = s == 0 ? p.a : p.b;
      Collider* other = s == 0 ? p.b : p.a;
      if (!alive(self) || !alive(other)) continue;
      (s == 0 ? p.toldA : p.toldB) = true;
      if (p.trigger) {
        tell(*self, "onTriggerEnter", [&](Component& r) { r.onTriggerEnter(*other); });
      } else {
        Vec3 normal = hv(snap.normalToA.length2() > 0 ? snap.normalToA.normalized() : snap.normalToA);
        Contact k = contactFor(*self, *other, snap.points, s == 0 ? normal : -normal);
        tell(*self, "onCollisionEnter", [&](Component& r) { r.onCollisionEnter(k); });
      }
    }
  }
  --dispatching;
  deliverEnded();
}

// ---- the step ------------------------------------------------------------------------------

void PhysicsWorld::Impl::pushTransforms() {
  if (layerVersion != gLayerVersion) {
    layerVersion = gLayerVersion;
    for (auto& b : bodies) refreshProxy(b->body.get());
    for (auto& c : colliders) refreshProxy(c->object.get());
  }
  for (auto& bp : bodies) {
    BodyRec& b = *bp;
    const Transform& t = b.comp->transform();
    Vec3 pos = t.position();
    Quat rot = t.rotation();
    bool movedPos = !(pos == b.syncedPos), movedRot = !(rot == b.syncedRot);
    if (movedPos || movedRot) {
      placeBody(b, pos, rot, movedPos, movedRot);
      b.syncedPos = pos;
      b.syncedRot = rot;
    }
    int layer = b.comp->object().layer();
    if (layer != b.layer) {
      b.layer = layer;
      refreshProxy(b.body.get());
    }
  }
  for (auto& cp : colliders) {
    ColliderRec& c = *cp;
    int layer = c.comp->object().layer();
    if (layer != c.layer) {
      c.layer = layer;
      refreshProxy(c.object.get());
    }
    if (c.body || !c.object) continue;
    const Transform& t = c.comp->transform();
    Vec3 pos = t.position();
    Quat rot = t.rotation();
    if (!(pos == c.syncedPos) || !(rot == c.syncedRot)) {
      c.syncedPos = pos;
      c.syncedRot = rot;
      c.object->setWorldTransform(bt(pos, rot) * c.offset);
      sim->world.updateSingleAabb(c.object.get());
    }
  }
}

void PhysicsWorld::Impl::writeBack() {
  // Parents before children, so that each body's world pose is the last one written.
  writeOrder.clear();
  for (size_t i = 0; i < bodies.size(); ++i) {
    int depth = 0;
    for (const Transform* t = bodies[i]->comp->transform().parent(); t; t = t->parent()) ++depth;
    writeOrder.push_back({depth, i, bodies[i].get(), false});
  }
  std::sort(writeOrder.begin(), writeOrder.end(), [](const WriteEntry& x, const WriteEntry& y) {
    return x.depth != y.depth ? x.depth < y.depth : x.index < y.index;
  });
  // A body that did not move, under no body that did, already has its pose in its Transform
  // (the holds, a resting climber): writing it again would give the same values.
  auto underRewritten = [&](const BodyRec& b) {
    for (const Transform* t = b.comp->transform().parent(); t; t = t->parent())
      if (std::find(rewritten.begin(), rewritten.end(), t) != rewritten.end()) return true;
    return false;
  };
  rewritten.clear();
  for (WriteEntry& e : writeOrder) {
    BodyRec& b = *e.body;
    const btTransform& pose = b.body->getWorldTransform();
    if (b.written && pose == b.writtenPose && !underRewritten(b)) {
      e.skipped = true;
      continue;
    }
    Transform& t = b.comp->transform();
    t.setPosition(hv(pose.getOrigin()));
    t.setRotation(hq(pose.getRotation()));
    b.writtenPose = pose;
    b.written = true;
    rewritten.push_back(&t);
  }
  for (const WriteEntry& e : writeOrder) {
    if (e.skipped) continue;
    BodyRec& b = *e.body;
    b.syncedPos = b.comp->transform().position();
    b.syncedRot = b.comp->transform().rotation();
    syncTriggers(b);
  }
}

void PhysicsWorld::Impl::updateJoints() {
  struct Break {
    Ref<Joint> joint;
    float force;
  };
  std::vector<Break> breaks;
  for (auto& jp : joints) {
    JointRec& r = *jp;
    btVector3 f = r.feedback.m_appliedForceBodyA;
    btVector3 t = r.feedback.m_appliedTorqueBodyA;
    // Bullet's torque is about body A's centre of mass; ours is about the anchor.
    btVector3 lever = r.a->body->getWorldTransform().getBasis() * r.pivotInA;
    btVector3 tj = t - lever.cross(f);
    Joint& j = *r.comp;
    j.force_ = hv(f);
    j.torque_ = hv(tj);
    float fm = f.length(), tm = tj.length();
    if (fm > j.breakForce() || tm > j.breakTorque()) breaks.push_back({Ref<Joint>(&j), fm});
  }
  for (auto& b : breaks) {
    Joint* j = b.joint.get();
    if (!j || !j->rec_) continue;
    destroyJointRec(*j->rec_, false);
    std::vector<Component*> list;
    for (auto& c : j->object().components()) list.push_back(c.get());
    for (Component* c : list)
      if (!c->isDestroyed() && c->isActiveAndEnabled())
        World::guarded("onJointBreak", c, [&] { c->onJointBreak(b.force); });
    if (!j->isDestroyed()) j->world().destroy(*j);
  }
}

// ---- PhysicsWorld --------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld& PhysicsWorld::of(World& world) {
  if (PhysicsWorld* p = world.system<PhysicsWorld>()) return *p;
  return world.addSystem(std::make_unique<PhysicsWorld>());
}

void PhysicsWorld::physicsStep(float dt) {
  Impl& m = *impl_;
  m.retryWaiting();
  m.pushTransforms();
  m.sim->solver.nextStep();
  m.sim->world.stepSimulation(dt, 0, dt);
  m.writeBack();
  m.updateJoints();
  m.updateContacts();
}

void PhysicsWorld::sceneUnloaded() {
  // A fresh Bullet world, holding what survived the load in its old order.
  Impl& m = *impl_;
  for (auto& j : m.joints) m.sim->world.removeConstraint(j->constraint.get());
  for (auto& b : m.bodies) m.removeBodyFromSim(*b);
  for (auto& c : m.colliders)
    if (c->object && c->object->getBroadphaseHandle()) m.sim->world.removeCollisionObject(c->object.get());
  m.makeSim();
  for (auto& b : m.bodies) m.addBodyToSim(*b);
  for (auto& c : m.colliders)
    if (c->object) {
      m.sim->world.addCollisionObject(c->object.get(), static_cast<int>(layers::bit(c->layer)),
                                      static_cast<int>(physics::collisionMask(c->layer)));
    }
  for (auto& j : m.joints) m.sim->world.addConstraint(j->constraint.get(), !j->comp->enableCollision());
}

namespace {

// Bullet's ray test against convex shapes is an iterative cast that stops up to a centimetre
// short of a box face, with a tilted normal. Boxes, spheres and capsules are intersected here
// exactly, in the shape's own frame; a ray that starts inside a shape does not hit it.
bool exactHit(const btCollisionShape* shape, const btTransform& pose, const btVector3& from,
              const btVector3& to, btScalar& fraction, btVector3& normal) {
  btTransform inv = pose.inverse();
  btVector3 o = inv * from, d = inv.getBasis() * (to - from);
  btScalar best = 2;
  btVector3 n(0, 0, 0);
  auto sphere = [&](const btVector3& c, btScalar r) {
    btVector3 m = o - c;
    btScalar a = d.length2(), b = m.dot(d), k = m.length2() - r * r;
    if (k <= 0 || a <= 0) return k <= 0;  // inside
    btScalar disc = b * b - a * k;
    if (disc < 0) return false;
    btScalar t = (-b - btSqrt(disc)) / a;
    if (t >= 0 && t < best) {
      best = t;
      n = (m + d * t).normalized();
    }
    return false;
  };
  switch (shape->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
      btVector3 h = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
      btScalar enter = -BT_LARGE_FLOAT, exit = BT_LARGE_FLOAT;
      int axis = -1;
      for (int i = 0; i < 3; ++i) {
        if (btFabs(d[i]) < 1e-12f) {
          if (o[i] < -h[i] || o[i] > h[i]) return false;
          continue;
        }
        btScalar t0 = (-h[i] - o[i]) / d[i], t1 = (h[i] - o[i]) / d[i];
        if (t0 > t1) std::swap(t0, t1);
        if (t0 > enter) {
          enter = t0;
          axis = i;
        }
        exit = std::min(exit, t1);
      }
      if (axis < 0 || enter > exit || enter < 0) return false;
      best = enter;
      n[axis] = d[axis] > 0 ? -1 : 1;
      break;
    }
    case SPHERE_SHAPE_PROXYTYPE:
      if (sphere({0, 0, 0}, static_cast<const btSphereShape*>(shape)->getRadius())) return false;
      break;
    case CAPSULE_SHAPE_PROXYTYPE: {
      auto* cap = static_cast<const btCapsuleShape*>(shape);
      int up = cap->getUpAxis();
      btScalar r = cap->getRadius(), hh = cap->getHalfHeight();
      btVector3 top(0, 0, 0), bottom(0, 0, 0);
      top[up] = hh;
      bottom[up] = -hh;
      bool inside = sphere(top, r) | sphere(bottom, r);
      // The side: a cylinder about the axis, between the two cap centres.
      btVector3 oa = o, da = d;
      oa[up] = 0;
      da[up] = 0;
      btScalar a = da.length2(), b = oa.dot(da), k = oa.length2() - r * r;
      if (k <= 0 && btFabs(o[up]) <= hh) inside = true;
      if (inside) return false;
      if (a > 0 && k > 0) {
        btScalar disc = b * b - a * k;
        if (disc >= 0) {
          btScalar t = (-b - btSqrt(disc)) / a;
          btScalar along = o[up] + d[up] * t;
          if (t >= 0 && t < best && btFabs(along) <= hh) {
            best = t;
            n = (oa + da * t).normalized();
          }
        }
      }
      break;
    }
    default:
      return false;
  }
  if (best > 1) return false;
  fraction = best;
  normal = pose.getBasis() * n;
  return true;
}

struct ClosestRay : btCollisionWorld::RayResultCallback {
  uint32_t mask = 0;
  bool triggers = true;
  const PhysicsWorld::Impl* impl = nullptr;
  btVector3 from, to;
  ColliderRec* hit = nullptr;
  btVector3 normal{0, 0, 0};

  // Layers are read live: a layer set by code counts at once, not only from the next step.
  bool masked(const ColliderRec* c) const { return layers::bit(c->comp->object().layer()) & mask; }

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto s = PhysicsWorld::Impl::side(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    if (s.collider) return masked(s.collider) && (triggers || !s.trigger);
    if (!s.body) return false;
    for (ColliderRec* c : s.body->solids)
      if (masked(c)) return true;
    return false;
  }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderRec* c = impl->colliderAt(r.m_collisionObject, index);
    if (!c || !masked(c)) return m_closestHitFraction;
    btScalar fraction = r.m_hitFraction;
    btVector3 n = normalInWorldSpace
                      ? r.m_hitNormalLocal
                      : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if (c->shape && c->shape->getShapeType() != TRIANGLE_MESH_SHAPE_PROXYTYPE) {
      btTransform pose = r.m_collisionObject->getWorldTransform();
      if (c->body && c->body->compound) pose = pose * c->body->compound->getChildTransform(c->childIndex);
      if (!exactHit(c->shape.get(), pose, from, to, fraction, n)) return m_closestHitFraction;
    }
    if (fraction >= m_closestHitFraction) return m_closestHitFraction;
    m_closestHitFraction = fraction;
    m_collisionObject = r.m_collisionObject;
    hit = c;
    normal = n;
    return fraction;
  }
};

}  // namespace

std::optional<RaycastHit> PhysicsWorld::raycast(const Ray& ray, float maxDistance, uint32_t layerMask,
                                                bool hitTriggers) const {
  Vec3 dir = ray.direction.normalized();
  if (dir == Vec3{} || !(maxDistance > 0)) return std::nullopt;
  float length = std::min(maxDistance, kMaxRayLength);
  btVector3 from = bt(ray.origin), to = bt(ray.origin + dir * length);
  ClosestRay cb;
  cb.mask = layerMask;
  cb.triggers = hitTriggers;
  cb.impl = impl_.get();
  cb.from = from;
  cb.to = to;
  impl_->sim->world.rayTest(from, to, cb);
  if (!cb.hit) return std::nullopt;
  RaycastHit h;
  h.distance = cb.m_closestHitFraction * length;
  h.point = ray.origin + dir * h.distance;
  h.normal = hv(cb.normal.length2() > 0 ? cb.normal.normalized() : cb.normal);
  h.collider = cb.hit->comp;
  h.object = &h.collider->object();
  h.body = cb.hit->body ? cb.hit->body->comp : nullptr;
  return h;
}

Vec3 PhysicsWorld::gravity() const { return impl_->gravity; }

void PhysicsWorld::setGravity(Vec3 g) {
  impl_->gravity = g;
  impl_->sim->world.setGravity(bt(g));
  for (auto& b : impl_->bodies) impl_->applyBodySettings(*b);
}

int PhysicsWorld::solverIterations() const { return impl_->iterations; }

void PhysicsWorld::setSolverIterations(int n) {
  impl_->iterations = std::max(n, 1);
  impl_->sim->world.getSolverInfo().m_numIterations = impl_->iterations;
}

size_t PhysicsWorld::bodyCount() const { return impl_->bodies.size(); }

size_t PhysicsWorld::colliderCount() const {
  size_t n = 0;
  for (auto& c : impl_->colliders) n += c->shape ? 1 : 0;
  return n;
}

size_t PhysicsWorld::jointCount() const { return impl_->joints.size(); }

}  // namespace hh
