// Colliders joining and leaving: static ones with their own Bullet object, solids folded into
// their body's shape, triggers riding along with their body.
#include <algorithm>

#include "engine/physics/physics_internal.h"
#include "engine/platform/log.h"

namespace hh {

using namespace physics_detail;

// Starts at the collider's own object and climbs through its parents, so the nearest simulated
// RigidBody wins. One that is not in the simulation is passed over, and the climb may end at
// another further up. Null makes addCollider treat the collider as static.
PhysicsWorld::Impl::SimulatedBody* PhysicsWorld::Impl::owningBody(Collider& c) const {
  for (Transform* t = &c.object().transform(); t; t = t->parent())
    for (auto& comp : t->object().components())
      if (auto* rb = dynamic_cast<RigidBody*>(comp.get()); rb && rb->simulated_)
        return rb->simulated_;
  return nullptr;
}

void PhysicsWorld::Impl::releaseBulletObject(SimulatedCollider& c) {
  if (c.object) {
    // An object that never reached the world has no broadphase handle, and there is nothing to
    // remove for it.
    if (c.object->getBroadphaseHandle()) bullet->world.removeCollisionObject(c.object.get());
    c.object.reset();
  }
  c.childIndex = -1;
}

// Shape, flags and world transform must be set before this call, because Bullet computes the
// broadphase box as the object is added. The user pointer is the raw address of c, so c must not
// move while the object exists; addCollider keeps it behind a unique_ptr.
void PhysicsWorld::Impl::addColliderObject(SimulatedCollider& c) {
  btCollisionObject& o = *c.object;
  o.setUserIndex(kColliderObject);
  o.setUserPointer(&c);
  o.setActivationState(DISABLE_DEACTIVATION);
  int group = static_cast<int>(layers::bit(c.layer));
  int mask = static_cast<int>(layerMatrix.mask(c.layer));
  bullet->world.addCollisionObject(&o, group, mask);
}

void PhysicsWorld::Impl::makeStatic(SimulatedCollider& c) {
  releaseBulletObject(c);
  c.body = nullptr;
  SceneObject& o = c.component->object();
  Vec3 s = absoluteScale(o);
  // Without a shape the collider stays registered but has no Bullet object; a later
  // rebuildCollider tries again.
  if (!buildShape(c, s)) return;
  c.syncedPos = o.transform().position();
  c.syncedRot = o.transform().rotation();
  // Bullet transforms carry no scale, so it is applied to the centre here: centre (0, 1, 0) under
  // scale (1, 2, 1) gives an offset of (0, 2, 0).
  c.offset =
      btTransform(btQuaternion::getIdentity(), toBullet(hh::scale(c.component->center(), s)));
  c.object = std::make_unique<btCollisionObject>();
  c.object->setCollisionShape(c.shape.get());
  int flags = btCollisionObject::CF_STATIC_OBJECT;
  if (c.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  c.object->setCollisionFlags(flags);
  c.object->setWorldTransform(toBullet(c.syncedPos, c.syncedRot) * c.offset);
  addColliderObject(c);
}

// Expects c to be in neither of the body's lists, since it inserts without looking. A solid is
// only listed here; it joins the body's shape when the caller runs rebuildBodyShape.
void PhysicsWorld::Impl::attachToBody(SimulatedCollider& c, SimulatedBody& b) {
  releaseBulletObject(c);
  c.body = &b;
  SceneObject& o = c.component->object();
  Vec3 s = absoluteScale(o);
  if (!buildShape(c, s)) return;
  if (dynamic_cast<MeshCollider*>(c.component)) {
    log::error("MeshCollider on '" + o.name() + "' is static only; a body leaves it out");
    c.shape.reset();
    return;
  }
  Transform& bodyTransform = b.component->transform();
  btTransform bodyPose = toBullet(bodyTransform.position(), bodyTransform.rotation());
  btTransform objPose = toBullet(o.transform().position(), o.transform().rotation());
  // Leads from the body's frame to the shape's. Unrotated and unscaled, a body at x = 5, an object
  // at x = 7 and a centre at x = 1 give 7 + 1 - 5 = 3.
  c.offset =
      bodyPose.inverse() * objPose *
      btTransform(btQuaternion::getIdentity(), toBullet(hh::scale(c.component->center(), s)));
  // Sorting by join order puts a rebuilt collider back in its old place, whatever was rebuilt
  // first.
  auto byJoinOrder = [](SimulatedCollider* x, SimulatedCollider* y) {
    return x->joinOrder < y->joinOrder;
  };
  if (c.trigger) {
    b.triggers.insert(std::upper_bound(b.triggers.begin(), b.triggers.end(), &c, byJoinOrder), &c);
    c.object = std::make_unique<btCollisionObject>();
    c.object->setCollisionShape(c.shape.get());
    c.object->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                                btCollisionObject::CF_NO_CONTACT_RESPONSE);
    c.object->setWorldTransform(b.body->getWorldTransform() * c.offset);
    addColliderObject(c);
  } else {
    b.solids.insert(std::upper_bound(b.solids.begin(), b.solids.end(), &c, byJoinOrder), &c);
  }
}

void PhysicsWorld::Impl::addCollider(Collider& comp) {
  if (comp.simulated_) return;
  auto entry = std::make_unique<SimulatedCollider>();
  SimulatedCollider& c = *entry;
  c.component = &comp;
  c.joinOrder = nextJoinOrder++;
  c.layer = comp.object().layer();
  c.trigger = comp.isTrigger();
  comp.simulated_ = &c;
  colliders.push_back(std::move(entry));
  if (SimulatedBody* b = owningBody(comp)) {
    attachToBody(c, *b);
    if (!c.trigger) rebuildBodyShape(*b);
  } else {
    makeStatic(c);
  }
}

void PhysicsWorld::Impl::removeCollider(Collider& comp) {
  SimulatedCollider* c = comp.simulated_;
  if (!c) return;
  // Contacts end while comp.simulated_ is still set, so exit callbacks can still find the attached
  // body.
  endContactsOf(comp, remainsInScene(&comp));
  SimulatedBody* b = c->body;
  releaseBulletObject(*c);
  if (b) {
    bool solid = std::erase(b->solids, c) > 0;
    std::erase(b->triggers, c);
    if (solid) rebuildBodyShape(*b);
  }
  comp.simulated_ = nullptr;
  std::erase_if(colliders,
                [&](const std::unique_ptr<SimulatedCollider>& p) { return p.get() == c; });
}

void PhysicsWorld::Impl::rebuildCollider(Collider& comp) {
  SimulatedCollider* c = comp.simulated_;
  if (!c) return;
  SimulatedBody* b = c->body;
  bool wasSolid = b && std::erase(b->solids, c) > 0;
  if (b) std::erase(b->triggers, c);
  c->trigger = comp.isTrigger();
  if (b) {
    attachToBody(*c, *b);
    // Only a trigger that stays a trigger leaves the body's shape as it was. A solid turned
    // trigger has to drop out of it, and a trigger turned solid has to enter.
    if (wasSolid || !c->trigger) rebuildBodyShape(*b);
  } else {
    makeStatic(*c);
  }
}

}  // namespace hh
