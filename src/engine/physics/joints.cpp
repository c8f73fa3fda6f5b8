// Fixed and ragdoll joints: connecting (or waiting for their bodies), dropping, the loads read
// after each step with the joints over their limits, and the break their owner asks for.
#include <cmath>

#include "engine/core/world.h"
#include "engine/physics/physics_internal.h"
#include "engine/platform/log.h"

namespace hh {

using namespace physics_detail;

namespace {

// An orthonormal frame whose first column is `primary` and whose `slot` column lies along
// `secondary` made perpendicular.
btMatrix3x3 frameBasis(Vec3 primary, Vec3 secondary, int slot) {
  btVector3 x = toBullet(primary);
  // A zero axis falls back to x, since normalizing it would divide by zero.
  if (x.length2() < 1e-12f) x = btVector3(1, 0, 0);
  x.normalize();
  btVector3 s = toBullet(secondary);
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
  // btMatrix3x3 takes its arguments row by row, so the columns are laid across the rows here.
  return btMatrix3x3(cols[0].x(), cols[1].x(), cols[2].x(), cols[0].y(), cols[1].y(), cols[2].y(),
                     cols[0].z(), cols[1].z(), cols[2].z());
}

}  // namespace

// Returns false while either body is out of the simulation, and changes nothing in that case, so
// the caller can queue the joint and try again.
bool PhysicsWorld::Impl::connectJoint(Joint& j) {
  if (j.simulated_) return true;
  RigidBody* a = j.object().getComponent<RigidBody>();
  if (!a || !a->simulated_) return false;
  RigidBody* connected = j.connectedBody();
  if (connected == a) return false;
  if (connected && !connected->simulated_) return false;
  SimulatedBody& A = *a->simulated_;
  SimulatedBody* B = connected ? connected->simulated_ : nullptr;

  btTransform frameA = btTransform::getIdentity();
  auto* rag = dynamic_cast<RagdollJoint*>(&j);
  if (rag) {
    bool hinge = rag->kind == RagdollJoint::Kind::Hinge;
    // Bullet's cone twists about its frame's x axis and its hinge turns about z, hence the two
    // slots. A fixed joint keeps the identity frame at A's origin.
    frameA =
        btTransform(frameBasis(rag->axis, rag->swingAxis, hinge ? 0 : 2), toBullet(rag->anchor));
  }
  btTransform inWorld = A.body->getWorldTransform() * frameA;
  // B's frame is worked out from the present poses, so the joint starts with no error whatever the
  // pose. With unrotated bodies, A at x = 2, B at x = 5 and a zero anchor, B's frame sits at x =
  // -3.
  btTransform frameB = B ? B->body->getWorldTransform().inverse() * inWorld : inWorld;
  btRigidBody& bodyB = B ? *B->body : btTypedConstraint::getFixedBody();

  auto entry = std::make_unique<SimulatedJoint>();
  entry->component = &j;
  entry->joinOrder = nextJoinOrder++;
  entry->a = &A;
  entry->b = B;
  entry->pivotInA = frameA.getOrigin();
  if (!rag) {
    entry->constraint = std::make_unique<btFixedConstraint>(*A.body, bodyB, frameA, frameB);
  } else if (rag->kind == RagdollJoint::Kind::Hinge) {
    auto h = std::make_unique<btHingeConstraint>(*A.body, bodyB, frameA, frameB, false);
    h->setLimit(rag->minAngle * kDegToRad, rag->maxAngle * kDegToRad);
    entry->constraint = std::move(h);
  } else {
    auto c = std::make_unique<btConeTwistConstraint>(*A.body, bodyB, frameA, frameB);
    c->setLimit(rag->swing1 * kDegToRad, rag->swing2 * kDegToRad, rag->twist * kDegToRad);
    entry->constraint = std::move(c);
  }
  entry->feedback.m_appliedForceBodyA.setZero();
  entry->feedback.m_appliedTorqueBodyA.setZero();
  entry->feedback.m_appliedForceBodyB.setZero();
  entry->feedback.m_appliedTorqueBodyB.setZero();
  // Bullet keeps this pointer and writes the loads through it. The entry lives on the heap, so its
  // address holds when the joints vector grows.
  entry->constraint->setJointFeedback(&entry->feedback);
  entry->constraint->enableFeedback(true);
  // Bullet's flag means the opposite, to disable collisions between the linked bodies, so ours is
  // negated.
  bullet->world.addConstraint(entry->constraint.get(), !j.enableCollision());
  j.simulated_ = entry.get();
  j.force_ = Vec3{};
  j.torque_ = Vec3{};
  joints.push_back(std::move(entry));
  return true;
}

void PhysicsWorld::Impl::addJoint(Joint& j) {
  if (j.simulated_) return;
  // Tied to itself it would hold nothing, and wait for ever for a body to tie to.
  if (j.connectedBody() && &j.connectedBody()->object() == &j.object()) {
    log::error(j.debugName() + ": connectedBody is the joint's own body; the joint is left out");
    return;
  }
  if (!connectJoint(j)) {
    // A joint waits at most once, however often it is added.
    for (auto& w : jointsAwaitingBodies)
      if (w.get() == &j) return;
    jointsAwaitingBodies.emplace_back(&j);
  }
}

void PhysicsWorld::Impl::dropSimulatedJoint(SimulatedJoint& simulated, bool waitForBodies) {
  Joint& j = *simulated.component;
  // The constraint leaves Bullet's world before the erase below frees it; otherwise the world
  // would step a dangling pointer.
  if (simulated.constraint) bullet->world.removeConstraint(simulated.constraint.get());
  j.simulated_ = nullptr;
  if (waitForBodies) {
    j.force_ = Vec3{};
    j.torque_ = Vec3{};
  }
  SimulatedJoint* p = &simulated;
  // This destroys `simulated`, so only `j` may be used from here on.
  std::erase_if(joints, [&](const std::unique_ptr<SimulatedJoint>& q) { return q.get() == p; });
  if (waitForBodies && !j.isDestroyed() && j.isActiveAndEnabled())
    jointsAwaitingBodies.emplace_back(&j);
}

void PhysicsWorld::Impl::removeJoint(Joint& j) {
  std::erase_if(jointsAwaitingBodies, [&](const Ref<Joint>& w) { return !w || w.get() == &j; });
  // A broken joint keeps the readings that broke it.
  if (!j.simulated_) return;
  dropSimulatedJoint(*j.simulated_, false);
  j.force_ = Vec3{};
  j.torque_ = Vec3{};
}

void PhysicsWorld::Impl::detachJointsOf(SimulatedBody& b) {
  // Collected first, because each drop erases from `joints` and would upset a loop over it.
  std::vector<SimulatedJoint*> hit;
  for (auto& j : joints)
    if (j->a == &b || j->b == &b) hit.push_back(j.get());
  for (SimulatedJoint* j : hit) dropSimulatedJoint(*j, true);
}

void PhysicsWorld::Impl::connectWaitingJoints() {
  if (jointsAwaitingBodies.empty()) return;
  // The list is moved out so that joints still lacking a body can be queued again during the loop.
  auto list = std::move(jointsAwaitingBodies);
  jointsAwaitingBodies.clear();
  for (auto& w : list) {
    Joint* j = w.get();
    if (!j || j->isDestroyed() || !j->isActiveAndEnabled()) continue;
    if (!connectJoint(*j)) jointsAwaitingBodies.push_back(w);
  }
}

void PhysicsWorld::Impl::readJointLoads() {
  overloadedJoints.clear();
  for (auto& simulated : joints) {
    btVector3 f = simulated->feedback.m_appliedForceBodyA;
    btVector3 t = simulated->feedback.m_appliedTorqueBodyA;
    // Bullet's torque is about body A's centre of mass; ours is about the anchor.
    btVector3 lever = simulated->a->body->getWorldTransform().getBasis() * simulated->pivotInA;
    // Moving the torque to the anchor takes away lever x force. A lever of (1, 0, 0) and a force
    // of (0, 10, 0) give (0, 0, 10), so a reading of exactly that is no torque about the anchor.
    btVector3 aboutAnchor = t - lever.cross(f);
    Joint& j = *simulated->component;
    j.force_ = fromBullet(f);
    j.torque_ = fromBullet(aboutAnchor);
    float fm = f.length(), tm = aboutAnchor.length();
    // The comparison is strict: a load equal to its limit holds, and the default infinite limits
    // are not passed by any finite load.
    if (fm > j.breakForce() || tm > j.breakTorque())
      overloadedJoints.push_back({Ref<Joint>(&j), fm, tm});
  }
}

const std::vector<PhysicsWorld::Overload>& PhysicsWorld::overloadedJoints() const {
  return impl_->overloadedJoints;
}

void PhysicsWorld::breakJoint(Joint& j, float force) {
  if (!j.simulated_) return;
  // False keeps the force and torque readings and stops the joint from queueing to reconnect.
  impl_->dropSimulatedJoint(*j.simulated_, false);
  // The callbacks get a copied list, since one of them may add components and reallocate the
  // object's own.
  std::vector<Component*> list;
  for (auto& c : j.object().components()) list.push_back(c.get());
  for (Component* c : list)
    if (!c->isDestroyed() && c->isActiveAndEnabled())
      World::guarded("onJointBreak", c, [&] { c->onJointBreak(force); });
  if (!j.isDestroyed()) j.world().destroy(j);
}

}  // namespace hh
