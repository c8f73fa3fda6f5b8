// One fixed step: pending Transform changes in, simulate, poses out, joint loads, contact events.
#include <algorithm>

#include "engine/physics/physics_internal.h"

namespace hh {

using namespace physics_detail;

namespace {

bool simulatedBodyAbove(const Transform& t) {
  for (const Transform* up = t.parent(); up; up = up->parent())
    for (const auto& c : up->object().components())
      if (auto* rb = dynamic_cast<const RigidBody*>(c.get()); rb && rb->inSimulation()) return true;
  return false;
}

}  // namespace

void PhysicsWorld::Impl::pushMovedTransforms() {
  if (layerMatrix.changed) {
    layerMatrix.changed = false;
    for (auto& b : bodies) refreshFilter(b->body.get());
    for (auto& c : colliders) refreshFilter(c->object.get());
  }
  for (auto& bp : bodies) {
    SimulatedBody& b = *bp;
    const Transform& t = b.component->transform();
    const uint64_t changedAt = t.changedAt();
    if (b.asleep && changedAt <= b.seenAt) {
      // Nothing has touched its pose since it was read: a resting hold costs this much.
      int layer = b.component->object().layer();
      if (layer != b.layer) {
        b.layer = layer;
        refreshFilter(b.body.get());
      }
      continue;
    }
    b.seenAt = changedAt;
    b.bodyAbove = simulatedBodyAbove(t);
    Vec3 pos = t.position();
    Quat rot = t.rotation();
    bool movedPos = !(pos == b.syncedPos), movedRot = !(rot == b.syncedRot);
    if (movedPos || movedRot) {
      placeBody(b, pos, rot, movedPos, movedRot);
      b.syncedPos = pos;
      b.syncedRot = rot;
    }
    if (b.kinematic() && !b.asleep) {
      // Bullet takes a kinematic velocity from the last step's pose to this one. Once a step
      // has taken it from a pose to the same pose, the next would take the same again: Bullet
      // may skip the body (its velocity, its bounds) until something moves it.
      const btRigidBody& body = *b.body;
      if (!(body.getWorldTransform() == body.getInterpolationWorldTransform()))
        b.restingPushes = 0;
      else if (++b.restingPushes >= 2)
        sleep(b);
    }
    int layer = b.component->object().layer();
    if (layer != b.layer) {
      b.layer = layer;
      refreshFilter(b.body.get());
    }
  }
  for (auto& cp : colliders) {
    SimulatedCollider& c = *cp;
    int layer = c.component->object().layer();
    if (layer != c.layer) {
      c.layer = layer;
      refreshFilter(c.object.get());
    }
    if (c.body || !c.object) continue;
    const Transform& t = c.component->transform();
    // Nothing has touched its pose since it was read: a resting wall costs this much.
    const uint64_t changedAt = t.changedAt();
    if (changedAt <= c.seenAt) continue;
    c.seenAt = changedAt;
    Vec3 pos = t.position();
    Quat rot = t.rotation();
    if (!(pos == c.syncedPos) || !(rot == c.syncedRot)) {
      c.syncedPos = pos;
      c.syncedRot = rot;
      c.object->setWorldTransform(toBullet(pos, rot) * c.offset);
      bullet->world.updateSingleAabb(c.object.get());
    }
  }
}

void PhysicsWorld::Impl::writePosesBack() {
  // Parents before children, so that each body's world pose is the last one written. A body
  // asleep in Bullet's eyes with no body above it cannot have moved: it is left out.
  writeOrder.clear();
  for (size_t i = 0; i < bodies.size(); ++i) {
    if (bodies[i]->asleep && !bodies[i]->bodyAbove) continue;
    int depth = 0;
    for (const Transform* t = bodies[i]->component->transform().parent(); t; t = t->parent())
      ++depth;
    writeOrder.push_back({depth, i, bodies[i].get(), false});
  }
  std::sort(writeOrder.begin(), writeOrder.end(), [](const WriteEntry& x, const WriteEntry& y) {
    return x.depth != y.depth ? x.depth < y.depth : x.index < y.index;
  });
  // A body that did not move, under no body that did, already has its pose in its Transform
  // (the holds, a resting climber): writing it again would give the same values.
  auto underRewritten = [&](const SimulatedBody& b) {
    for (const Transform* t = b.component->transform().parent(); t; t = t->parent())
      if (std::find(rewrittenTransforms.begin(), rewrittenTransforms.end(), t) !=
          rewrittenTransforms.end())
        return true;
    return false;
  };
  rewrittenTransforms.clear();
  for (WriteEntry& e : writeOrder) {
    SimulatedBody& b = *e.body;
    const btTransform& pose = b.body->getWorldTransform();
    if (b.written && pose == b.writtenPose && !underRewritten(b)) {
      e.skipped = true;
      continue;
    }
    Transform& t = b.component->transform();
    t.setPosition(fromBullet(pose.getOrigin()));
    t.setRotation(fromBullet(pose.getRotation()));
    b.writtenPose = pose;
    b.written = true;
    rewrittenTransforms.push_back(&t);
  }
  for (const WriteEntry& e : writeOrder) {
    if (e.skipped) continue;
    SimulatedBody& b = *e.body;
    b.syncedPos = b.component->transform().position();
    b.syncedRot = b.component->transform().rotation();
    b.seenAt = b.component->transform().changedAt();
    syncTriggers(b);
  }
}

void PhysicsWorld::physicsStep(float dt) {
  Impl& m = *impl_;
  m.connectWaitingJoints();
  m.pushMovedTransforms();
  m.bullet->solver.nextStep();
  m.bullet->world.stepSimulation(dt, 0, dt);
  m.writePosesBack();
  m.readJointLoads();
  m.raiseContactEvents();
}

}  // namespace hh
