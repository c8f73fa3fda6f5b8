// Bodies joining and leaving, their mass and inertia, their compound shape, direct placement.
#include <algorithm>

#include "engine/physics/physics_internal.h"

namespace hh {

using namespace physics_detail;

// Keeps each body's Bullet object in step with its component and colliders. addBody gathers the
// colliders of a subtree, then rebuildBodyShape takes the body out of the world, picks its shape
// and returns it through addBodyToBullet, which ends in applyBodySettings for mass, flags and
// gravity. removeBody undoes this and hands the colliders on. Shape, mass shares and child indices
// come from b.solids, so a change to that list needs a rebuildBodyShape after it.
void PhysicsWorld::Impl::applyBodySettings(SimulatedBody& b) {
  wake(b);
  btRigidBody& body = *b.body;
  RigidBody& rb = *b.component;
  bool kinematic = rb.isKinematic();
  if (kinematic) {
    body.setMassProps(0, btVector3(0, 0, 0));
  } else {
    // Bullet takes a mass of 0 as immovable, so the floor keeps a non-kinematic body dynamic.
    float mass = std::max(rb.mass(), 1e-6f);
    Vec3 inertia = rb.inertiaTensor();
    if (inertia == Vec3{}) {
      // Mass shared by volume; each shape's inertia moved to the body's origin.
      float total = 0;
      for (SimulatedCollider* c : b.solids) total += shapeVolume(c->shape.get());
      btVector3 sum(0, 0, 0);
      for (SimulatedCollider* c : b.solids) {
        float v = shapeVolume(c->shape.get());
        // With mass 10, volumes 1 and 3 get 2.5 and 7.5; if no shape has volume, the shares are
        // equal.
        float m = total > 0 ? mass * v / total : mass / static_cast<float>(b.solids.size());
        btVector3 local;
        c->shape->calculateLocalInertia(m, local);
        const btMatrix3x3& r = c->offset.getBasis();
        const btVector3& d = c->offset.getOrigin();
        for (int i = 0; i < 3; ++i) {
          float rotated = 0;
          // The diagonal of R I R^T; the products of inertia are dropped. A quarter turn about z
          // swaps the x and y moments.
          for (int k = 0; k < 3; ++k) rotated += r[i][k] * r[i][k] * local[k];
          // Parallel axis theorem: dd is the squared distance from axis i. An offset of (3, 4, 0)
          // gives 16, 9 and 25.
          float dd = d.length2() - d[i] * d[i];
          sum[i] += rotated + m * dd;
        }
      }
      // Bullet reads zero inertia as infinite, and a body without solids could then never be
      // turned.
      if (b.solids.empty()) sum = btVector3(1, 1, 1) * (0.1f * mass);
      inertia = fromBullet(sum);
    }
    body.setMassProps(mass, toBullet(inertia));
  }
  // After setMassProps, which marks a body of mass 0 static: a kinematic one must lose that flag
  // again.
  int flags = body.getCollisionFlags() &
              ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                btCollisionObject::CF_NO_CONTACT_RESPONSE);
  if (kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  if (b.solids.empty()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  body.setCollisionFlags(flags);
  body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
  body.setGravity(!kinematic && rb.useGravity() ? toBullet(gravity) : btVector3(0, 0, 0));
  body.setDamping(rb.linearDamping(), rb.angularDamping());
  body.updateInertiaTensor();
  // Bullet's own sleeping is off; sleep() and wake() decide instead.
  body.setActivationState(DISABLE_DEACTIVATION);
}

void PhysicsWorld::Impl::addBodyToBullet(SimulatedBody& b) {
  wake(b);
  int group = static_cast<int>(layers::bit(b.layer));
  int mask = static_cast<int>(layerMatrix.mask(b.layer));
  bullet->world.addRigidBody(b.body.get(), group, mask);
  // addRigidBody may set the world's gravity; ours is per body.
  applyBodySettings(b);
}

void PhysicsWorld::Impl::removeBodyFromBullet(SimulatedBody& b) {
  // A new body comes here from addBody before it was ever in the world.
  if (b.body->isInWorld()) bullet->world.removeRigidBody(b.body.get());
}

void PhysicsWorld::Impl::rebuildBodyShape(SimulatedBody& b) {
  // Bullet needs the body out of the world while its shape changes; its joints go with it.
  std::vector<SimulatedJoint*> attached;
  for (auto& j : joints)
    if (j->constraint && (j->a == &b || j->b == &b)) {
      bullet->world.removeConstraint(j->constraint.get());
      attached.push_back(j.get());
    }
  removeBodyFromBullet(b);
  // The body may point at the freed compound until setCollisionShape below, so nothing in between
  // may read its shape.
  b.compound.reset();
  btCollisionShape* shape = nullptr;
  std::erase_if(b.solids, [](SimulatedCollider* c) { return !c->shape; });
  // A lone shape at the body's origin needs no compound; childIndex -1 records that. Otherwise
  // childIndex is the place in both solids and the compound, which is why shapeless colliders are
  // dropped first.
  bool identity = b.solids.size() == 1 && b.solids[0]->offset.getOrigin() == btVector3(0, 0, 0) &&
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
  addBodyToBullet(b);
  // Bullet's flag means "disable collisions between the linked bodies", hence the negation.
  for (SimulatedJoint* j : attached)
    bullet->world.addConstraint(j->constraint.get(), !j->component->enableCollision());
}

void PhysicsWorld::Impl::addBody(RigidBody& rb) {
  if (rb.simulated_) return;
  auto entry = std::make_unique<SimulatedBody>();
  SimulatedBody& b = *entry;
  b.component = &rb;
  b.joinOrder = nextJoinOrder++;
  SceneObject& o = rb.object();
  b.layer = o.layer();
  b.syncedPos = o.transform().position();
  b.syncedRot = o.transform().rotation();
  b.empty = std::make_unique<btEmptyShape>();
  // Mass 1 and the empty shape are placeholders until rebuildBodyShape below.
  btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, b.empty.get());
  b.body = std::make_unique<btRigidBody>(info);
  b.body->setUserIndex(kBodyObject);
  // The pointer stays good when entry moves into bodies, as the SimulatedBody itself is on the
  // heap.
  b.body->setUserPointer(&b);
  b.body->setWorldTransform(toBullet(b.syncedPos, b.syncedRot));
  b.body->setInterpolationWorldTransform(b.body->getWorldTransform());
  rb.simulated_ = &b;
  // A body may now stand above a resting one: each looks at its Transform afresh.
  for (auto& other : bodies) other->seenAt = 0;
  bodies.push_back(std::move(entry));

  // Adopt the colliders of this subtree that no nearer body owns.
  std::vector<SimulatedBody*> previousOwners;
  std::vector<SceneObject*> stack{&o};
  while (!stack.empty()) {
    SceneObject* cur = stack.back();
    stack.pop_back();
    for (auto& comp : cur->components())
      if (auto* col = dynamic_cast<Collider*>(comp.get()); col && col->simulated_) {
        SimulatedCollider& c = *col->simulated_;
        if (c.body && c.body != &b) {
          std::erase(c.body->solids, &c);
          std::erase(c.body->triggers, &c);
          if (std::find(previousOwners.begin(), previousOwners.end(), c.body) ==
              previousOwners.end())
            previousOwners.push_back(c.body);
        }
        attachToBody(c, b);
      }
    const auto& kids = cur->transform().children();
    // Pushed in reverse, so that children are popped in their own order.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
      SceneObject& k = (*it)->object();
      bool ownBody = false;
      for (auto& comp : k.components())
        if (auto* other = dynamic_cast<RigidBody*>(comp.get()); other && other->simulated_)
          ownBody = true;
      // A child with a simulated body keeps its whole subtree. One whose RigidBody has not joined
      // yet is walked through, and takes its colliders back when it joins.
      if (!ownBody) stack.push_back(&k);
    }
  }
  rebuildBodyShape(b);
  // These lost colliders, so their compounds and mass shares are out of date.
  for (SimulatedBody* previous : previousOwners) rebuildBodyShape(*previous);
  b.body->setLinearVelocity(toBullet(rb.pendingVelocity_));
  b.body->setAngularVelocity(toBullet(rb.pendingAngularVelocity_));
  syncTriggers(b);
  connectWaitingJoints();
}

void PhysicsWorld::Impl::removeBody(RigidBody& rb) {
  SimulatedBody* b = rb.simulated_;
  if (!b) return;
  // A copy, because both lists are emptied before the colliders are handed on.
  std::vector<SimulatedCollider*> own = b->solids;
  own.insert(own.end(), b->triggers.begin(), b->triggers.end());
  std::sort(own.begin(), own.end(), [](auto* x, auto* y) { return x->joinOrder < y->joinOrder; });
  for (SimulatedCollider* c : own) endContactsOf(*c->component, remainsInScene(c->component));
  detachJointsOf(*b);
  // Kept on the component, where addBody picks them up if the body joins again.
  rb.pendingVelocity_ = fromBullet(b->body->getLinearVelocity());
  rb.pendingAngularVelocity_ = fromBullet(b->body->getAngularVelocity());
  removeBodyFromBullet(*b);
  b->solids.clear();
  b->triggers.clear();
  rb.simulated_ = nullptr;
  // Its colliders go to the next body up, or turn static.
  for (SimulatedCollider* c : own) {
    releaseBulletObject(*c);
    c->body = nullptr;
    Collider& comp = *c->component;
    if (staysInSimulation(comp)) {
      if (SimulatedBody* up = owningBody(comp)) {
        attachToBody(*c, *up);
        // Triggers are no part of the body's shape, so only a solid calls for a rebuild.
        if (!c->trigger) rebuildBodyShape(*up);
      } else {
        makeStatic(*c);
      }
    } else {
      comp.simulated_ = nullptr;
      // This destroys *c; the loop must not touch it afterwards.
      std::erase_if(colliders,
                    [&](const std::unique_ptr<SimulatedCollider>& p) { return p.get() == c; });
    }
  }
  std::erase_if(bodies, [&](const std::unique_ptr<SimulatedBody>& p) { return p.get() == b; });
}

void PhysicsWorld::Impl::setKinematic(SimulatedBody& b, bool /*on*/) {
  // Cleared in both directions of the switch; applyBodySettings reads the new state from the
  // component.
  b.body->setLinearVelocity(btVector3(0, 0, 0));
  b.body->setAngularVelocity(btVector3(0, 0, 0));
  applyBodySettings(b);
  b.body->setInterpolationWorldTransform(b.body->getWorldTransform());
  // Which solid pairs exist depends on it.
  refreshFilter(b.body.get());
}

void PhysicsWorld::Impl::syncTriggers(SimulatedBody& b) {
  const btTransform& pose = b.body->getWorldTransform();
  for (SimulatedCollider* c : b.triggers) {
    if (!c->object) continue;
    // Triggers are separate Bullet objects, so they follow the body only when placed here.
    c->object->setWorldTransform(pose * c->offset);
    if (c->object->getBroadphaseHandle()) bullet->world.updateSingleAabb(c->object.get());
  }
}

// Its triggers stay awake: Bullet tests no pair of two sleepers, and a resting limb's trigger
// must go on overlapping a resting hold's.
void PhysicsWorld::Impl::sleep(SimulatedBody& b) {
  b.asleep = true;
  // Forced, since setActivationState leaves a body in DISABLE_DEACTIVATION as it is.
  b.body->forceActivationState(ISLAND_SLEEPING);
}

void PhysicsWorld::Impl::wake(SimulatedBody& b) {
  // Reset even for a body already awake, so the count starts over at each wake.
  b.restingPushes = 0;
  if (!b.asleep) return;
  b.asleep = false;
  b.body->forceActivationState(DISABLE_DEACTIVATION);
}

void PhysicsWorld::Impl::placeBody(SimulatedBody& b, Vec3 pos, Quat rot, bool setPos, bool setRot) {
  wake(b);
  btRigidBody& body = *b.body;
  btTransform t = body.getWorldTransform();
  if (setPos) t.setOrigin(toBullet(pos));
  if (setRot) t.setRotation(toBullet(rot.normalized()));
  if (b.kinematic()) {
    // Bullet derives the kinematic velocity from the last step's pose to this one.
    body.setWorldTransform(t);
  } else {
    // Also moves the interpolation pose and turns the world inertia to the new rotation.
    body.setCenterOfMassTransform(t);
  }
  // Lets queries made before the next step find the body at its new place.
  if (body.isInWorld()) bullet->world.updateSingleAabb(&body);
  syncTriggers(b);
}

}  // namespace hh
