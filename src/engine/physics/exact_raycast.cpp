// Ray casts: Bullet's broadphase finds the candidates, and boxes, spheres and capsules are then
// intersected exactly.
#include <algorithm>

#include "engine/physics/physics_internal.h"

namespace hh {

using namespace physics_detail;

namespace {

constexpr float kMaxRayLength = 1e5f;

// A ray in a shape's own frame, from o along d (the far end at t = 1), and its nearest hit.
struct LocalRay {
  btVector3 o, d;
  btScalar best = 2;  // past the far end: no hit yet
  btVector3 n{0, 0, 0};

  // Keeps a nearer hit on the sphere; true when the ray starts inside it.
  bool sphere(const btVector3& c, btScalar r) {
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
  }

  // The slab test; false when the ray misses the box or starts inside it.
  bool box(const btVector3& h) {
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
    return true;
  }

  // The two cap spheres and the side between them; false when the ray starts inside.
  bool capsule(const btCapsuleShape& cap) {
    int up = cap.getUpAxis();
    btScalar r = cap.getRadius(), halfHeight = cap.getHalfHeight();
    btVector3 top(0, 0, 0), bottom(0, 0, 0);
    top[up] = halfHeight;
    bottom[up] = -halfHeight;
    // Both caps are tried: each keeps its hit when nearer than the best so far.
    const bool insideTop = sphere(top, r);
    const bool insideBottom = sphere(bottom, r);
    bool inside = insideTop || insideBottom;
    // The side: a cylinder about the axis, between the two cap centres.
    btVector3 oa = o, da = d;
    oa[up] = 0;
    da[up] = 0;
    btScalar a = da.length2(), b = oa.dot(da), k = oa.length2() - r * r;
    if (k <= 0 && btFabs(o[up]) <= halfHeight) inside = true;
    if (inside) return false;
    if (a > 0 && k > 0) {
      btScalar disc = b * b - a * k;
      if (disc >= 0) {
        btScalar t = (-b - btSqrt(disc)) / a;
        btScalar along = o[up] + d[up] * t;
        if (t >= 0 && t < best && btFabs(along) <= halfHeight) {
          best = t;
          n = (oa + da * t).normalized();
        }
      }
    }
    return true;
  }
};

// Bullet's ray test against convex shapes is an iterative cast that stops up to a centimetre
// short of a box face, with a tilted normal. Boxes, spheres and capsules are intersected here
// exactly, in the shape's own frame; a ray that starts inside a shape does not hit it.
bool exactHit(const btCollisionShape* shape, const btTransform& pose, const btVector3& from,
              const btVector3& to, btScalar& fraction, btVector3& normal) {
  btTransform inv = pose.inverse();
  LocalRay ray{inv * from, inv.getBasis() * (to - from)};
  switch (shape->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE:
      if (!ray.box(static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin())) return false;
      break;
    case SPHERE_SHAPE_PROXYTYPE:
      if (ray.sphere({0, 0, 0}, static_cast<const btSphereShape*>(shape)->getRadius()))
        return false;
      break;
    case CAPSULE_SHAPE_PROXYTYPE:
      if (!ray.capsule(*static_cast<const btCapsuleShape*>(shape))) return false;
      break;
    default:
      return false;
  }
  if (ray.best > 1) return false;
  fraction = ray.best;
  normal = pose.getBasis() * ray.n;
  return true;
}

struct ClosestRay : btCollisionWorld::RayResultCallback {
  uint32_t mask = 0;
  bool triggers = true;
  const PhysicsWorld::Impl* impl = nullptr;
  btVector3 from, to;
  SimulatedCollider* hit = nullptr;
  btVector3 normal{0, 0, 0};

  // Layers are read live: a layer set by code counts at once, not only from the next step.
  bool masked(const SimulatedCollider* c) const {
    return layers::bit(c->component->object().layer()) & mask;
  }

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto s = PhysicsWorld::Impl::filterInfoOf(
        static_cast<const btCollisionObject*>(proxy->m_clientObject));
    if (s.collider) return masked(s.collider) && (triggers || !s.trigger);
    if (!s.body) return false;
    for (SimulatedCollider* c : s.body->solids)
      if (masked(c)) return true;
    return false;
  }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    SimulatedCollider* c = impl->colliderOfShape(r.m_collisionObject, index);
    if (!c || !masked(c)) return m_closestHitFraction;
    btScalar fraction = r.m_hitFraction;
    btVector3 n = normalInWorldSpace
                      ? r.m_hitNormalLocal
                      : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if (c->shape && c->shape->getShapeType() != TRIANGLE_MESH_SHAPE_PROXYTYPE) {
      btTransform pose = r.m_collisionObject->getWorldTransform();
      if (c->body && c->body->compound)
        pose = pose * c->body->compound->getChildTransform(c->childIndex);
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

std::optional<RaycastHit> PhysicsWorld::raycast(const Ray& ray, float maxDistance,
                                                uint32_t layerMask, bool hitTriggers) const {
  Vec3 dir = ray.direction.normalized();
  if (dir == Vec3{} || !(maxDistance > 0)) return std::nullopt;
  float length = std::min(maxDistance, kMaxRayLength);
  btVector3 from = toBullet(ray.origin), to = toBullet(ray.origin + dir * length);
  ClosestRay cb;
  cb.mask = layerMask;
  cb.triggers = hitTriggers;
  cb.impl = impl_.get();
  cb.from = from;
  cb.to = to;
  impl_->bullet->world.rayTest(from, to, cb);
  if (!cb.hit) return std::nullopt;
  RaycastHit h;
  h.distance = cb.m_closestHitFraction * length;
  h.point = ray.origin + dir * h.distance;
  h.normal = fromBullet(cb.normal.length2() > 0 ? cb.normal.normalized() : cb.normal);
  h.collider = cb.hit->component;
  h.object = &h.collider->object();
  h.body = cb.hit->body ? cb.hit->body->component : nullptr;
  return h;
}

}  // namespace hh
