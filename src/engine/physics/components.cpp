// The physics components: their settings, and their hand-over to PhysicsWorld. In this file:
// RigidBody, Collider and its shapes, Joint, then the registry's field tables.
#include <string>

#include "engine/assets/registry.h"
#include "engine/physics/layer_rule.h"
#include "engine/physics/physics_internal.h"

namespace hh {

using namespace physics_detail;

namespace {
PhysicsWorld::Impl& implOf(const Component& c) {
  return PhysicsWorld::of(c.world()).impl();
}
// Keeps a component that is already destroyed, or not active, from entering the simulation through
// onEnable or a joint's reconnect().
bool joinable(const Component& c) {
  return !c.isDestroyed() && c.isActiveAndEnabled();
}
}  // namespace

// ---- RigidBody -----------------------------------------------------------------------------

RigidBody::RigidBody() = default;
RigidBody::~RigidBody() = default;

void RigidBody::onCreate() {}
void RigidBody::onEnable() {
  if (joinable(*this)) implOf(*this).addBody(*this);
}
void RigidBody::onDisable() {
  if (simulated_) implOf(*this).removeBody(*this);
}
void RigidBody::onDestroyRequested() {
  if (simulated_) implOf(*this).removeBody(*this);
}

void RigidBody::setMass(float kg) {
  mass_ = kg;
  if (simulated_) implOf(*this).applyBodySettings(*simulated_);
}

void RigidBody::setKinematic(bool on) {
  // An unchanged value returns early, so the simulated body is not switched over again for
  // nothing.
  if (on == kinematic_) return;
  kinematic_ = on;
  if (simulated_) implOf(*this).setKinematic(*simulated_, on);
}

void RigidBody::setUseGravity(bool on) {
  useGravity_ = on;
  if (simulated_) implOf(*this).applyBodySettings(*simulated_);
}

// Bullet takes both dampings in one call, so the unchanged one is passed along. Bullet clamps them
// to 0..1, while the fields keep the values as given.
void RigidBody::setLinearDamping(float d) {
  linearDamping_ = d;
  if (simulated_) simulated_->body->setDamping(linearDamping_, angularDamping_);
}

void RigidBody::setAngularDamping(float d) {
  angularDamping_ = d;
  if (simulated_) simulated_->body->setDamping(linearDamping_, angularDamping_);
}

void RigidBody::setInertiaTensor(Vec3 m) {
  inertia_ = m;
  if (simulated_) implOf(*this).applyBodySettings(*simulated_);
}

// While simulated, the answer comes from Bullet's pose rather than from the Transform; the two can
// differ.
Vec3 RigidBody::position() const {
  return simulated_ ? fromBullet(simulated_->body->getWorldTransform().getOrigin())
                    : transform().position();
}

Quat RigidBody::rotation() const {
  return simulated_ ? fromBullet(simulated_->body->getWorldTransform().getRotation())
                    : transform().rotation();
}

// The flags are true, false here and false, true in setRotation: each call supplies one half of
// the pose, and the default value only fills the other slot.
void RigidBody::setPosition(Vec3 p) {
  if (simulated_)
    implOf(*this).placeBody(*simulated_, p, Quat{}, true, false);
  else
    transform().setPosition(p);
}

void RigidBody::setRotation(Quat q) {
  if (simulated_)
    implOf(*this).placeBody(*simulated_, Vec3{}, q, false, true);
  else
    transform().setRotation(q);
}

// Outside the simulation this returns what setVelocity last stored, so a value set early can be
// read back.
Vec3 RigidBody::velocity() const {
  return simulated_ ? fromBullet(simulated_->body->getLinearVelocity()) : pendingVelocity_;
}

// On a kinematic body the value is dropped, not stored for later. Code that wants a moving dynamic
// body must call setKinematic(false) first and set the velocity after it.
void RigidBody::setVelocity(Vec3 v) {
  if (kinematic_) return;
  if (simulated_)
    simulated_->body->setLinearVelocity(toBullet(v));
  else
    pendingVelocity_ = v;
}

Vec3 RigidBody::angularVelocity() const {
  return simulated_ ? fromBullet(simulated_->body->getAngularVelocity()) : pendingAngularVelocity_;
}

void RigidBody::setAngularVelocity(Vec3 w) {
  if (kinematic_) return;
  if (simulated_)
    simulated_->body->setAngularVelocity(toBullet(w));
  else
    pendingAngularVelocity_ = w;
}

// Unlike a velocity, a force given outside the simulation is lost. It acts through the centre of
// mass, so it adds no spin, and it changes the velocity over the next step.
void RigidBody::addForce(Vec3 f) {
  if (simulated_ && !kinematic_) simulated_->body->applyCentralForce(toBullet(f));
}

// Changes the velocity at once by impulse over mass: 6 on a body of 2 kg adds 3. Like addForce, it
// does nothing outside the simulation or on a kinematic body.
void RigidBody::addImpulse(Vec3 j) {
  if (simulated_ && !kinematic_) simulated_->body->applyCentralImpulse(toBullet(j));
}

// ---- Collider ------------------------------------------------------------------------------

Collider::~Collider() = default;

void Collider::onCreate() {}
void Collider::onEnable() {
  if (joinable(*this)) implOf(*this).addCollider(*this);
}
void Collider::onDisable() {
  if (simulated_) implOf(*this).removeCollider(*this);
}
// removeCollider clears simulated_, so whichever of onDisable and this runs second finds nothing
// left to do.
void Collider::onDestroyRequested() {
  if (simulated_) implOf(*this).removeCollider(*this);
}

void Collider::setTrigger(bool on) {
  if (on == trigger_) return;
  trigger_ = on;
  shapeChanged();
}

void Collider::setCenter(Vec3 c) {
  center_ = c;
  shapeChanged();
}

// The setters store their value first and then come here. Outside the simulation that is all;
// inside it each call rebuilds the collider at once, and for a solid on a body the body's shape
// too, so several setters in a row cost several rebuilds.
void Collider::shapeChanged() {
  if (simulated_) implOf(*this).rebuildCollider(*this);
}

RigidBody* Collider::attachedRigidBody() const {
  // A simulated collider answers with the body it was attached to. A static one gives null, even
  // if a RigidBody that is not simulated sits above it.
  if (simulated_) return simulated_->body ? simulated_->body->component : nullptr;
  // Not simulated yet: the body that will take it.
  for (Transform* t = &object().transform(); t; t = t->parent())
    if (auto* rb = t->object().getComponent<RigidBody>()) return rb;
  return nullptr;
}

void BoxCollider::setSize(Vec3 s) {
  size_ = s;
  shapeChanged();
}

void SphereCollider::setRadius(float r) {
  radius_ = r;
  shapeChanged();
}

void CapsuleCollider::setRadius(float r) {
  radius_ = r;
  shapeChanged();
}

void CapsuleCollider::setHeight(float h) {
  height_ = h;
  shapeChanged();
}

void CapsuleCollider::setAxis(Axis a) {
  axis_ = a;
  shapeChanged();
}

// The caller must pass indices in threes, each within vertices; the registry's setter checks this
// before calling. Both lists are replaced before the rebuild, so it never pairs new vertices with
// old indices.
void MeshCollider::setMesh(std::vector<Vec3> vertices, std::vector<int> indices) {
  vertices_ = std::move(vertices);
  indices_ = std::move(indices);
  shapeChanged();
}

// ---- Joint ---------------------------------------------------------------------------------

Joint::~Joint() = default;

void Joint::onCreate() {}
void Joint::onEnable() {
  if (!joinable(*this)) return;
  // Records the hand-over to the world, so that onDisable and reconnect() act only on a joint the
  // world was given.
  joined_ = true;
  implOf(*this).addJoint(*this);
}
void Joint::onDisable() {
  if (joined_) implOf(*this).removeJoint(*this);
  joined_ = false;
}
// onDisable clears joined_, so running it a second time removes nothing.
void Joint::onDestroyRequested() {
  onDisable();
}

void Joint::setConnectedBody(RigidBody* body) {
  connected_ = Ref<RigidBody>(body);
  reconnect();
}

void Joint::setEnableCollision(bool on) {
  enableCollision_ = on;
  reconnect();
}

// Takes the joint out and adds it again so that changed settings are picked up. A joint that has
// not joined only keeps its new fields, and onEnable hands it over with them later.
void Joint::reconnect() {
  if (!joined_ || !joinable(*this)) return;
  PhysicsWorld::Impl& m = implOf(*this);
  m.removeJoint(*this);
  m.addJoint(*this);
}

// ---- registration --------------------------------------------------------------------------

namespace {

// Wraps a setter as a field reader, so a loaded value takes the same path as one set by code,
// rebuilds included. decay_t strips references and const from the parameter type, which leaves a
// local that readField can fill.
template <class C, class V>
auto via(void (C::*set)(V)) {
  return [set](C& c, const FieldReader& r) {
    std::decay_t<V> v{};
    readField(r, v);
    (c.*set)(v);
  };
}

template <class C>
void colliderFields(ComponentRegistry::Builder<C>& b) {
  // C is spelled out because setTrigger and setCenter belong to Collider: deduction would pick
  // Collider, while the builder works on the derived type.
  b.setter("isTrigger", via<C, bool>(&C::setTrigger)).setter("center", via<C, Vec3>(&C::setCenter));
}

template <class C>
void jointFields(ComponentRegistry::Builder<C>& b) {
  b.setter(
       "connectedBody",
       [](C& j, const FieldReader& r) {
         Ref<RigidBody> body;
         readField(r, body);
         if (body && &body->object() == &j.object())
           r.fail("the joint's own body; a joint ties its body to another, or to the world (null)");
         // An empty reference arrives as null, which ties the joint to the world.
         j.setConnectedBody(body.get());
       })
      .setter("breakForce", via<C, float>(&C::setBreakForce))
      .setter("breakTorque", via<C, float>(&C::setBreakTorque))
      .setter("enableCollision", via<C, bool>(&C::setEnableCollision));
}

}  // namespace

void registerPhysicsComponents() {
  // Later calls return here, so the types are registered once.
  static bool done = false;
  if (done) return;
  done = true;
  auto& reg = ComponentRegistry::instance();
  reg.add<RigidBody>("RigidBody")
      .setter("mass", via(&RigidBody::setMass))
      .setter("isKinematic", via(&RigidBody::setKinematic))
      .setter("useGravity", via(&RigidBody::setUseGravity))
      .setter("linearDamping", via(&RigidBody::setLinearDamping))
      .setter("angularDamping", via(&RigidBody::setAngularDamping))
      .setter("inertiaTensor", via(&RigidBody::setInertiaTensor));

  auto box = reg.add<BoxCollider>("BoxCollider");
  colliderFields(box);
  box.setter("size", via<BoxCollider, Vec3>(&BoxCollider::setSize));

  auto sphere = reg.add<SphereCollider>("SphereCollider");
  colliderFields(sphere);
  sphere.setter("radius", via<SphereCollider, float>(&SphereCollider::setRadius));

  auto capsule = reg.add<CapsuleCollider>("CapsuleCollider");
  colliderFields(capsule);
  capsule.setter("radius", via<CapsuleCollider, float>(&CapsuleCollider::setRadius))
      .setter("height", via<CapsuleCollider, float>(&CapsuleCollider::setHeight))
      .setter("direction", [](CapsuleCollider& c, const FieldReader& r) {
        // Starts at y. The number is cast straight to Axis, so the enumerators must keep the order
        // x, y, z from 0.
        int axis = 1;
        readField(r, axis);
        if (axis < 0 || axis > 2) r.fail("expected 0 (x), 1 (y) or 2 (z)");
        c.setAxis(static_cast<CapsuleCollider::Axis>(axis));
      });

  auto mesh = reg.add<MeshCollider>("MeshCollider");
  colliderFields(mesh);
  mesh.setter("mesh", [](MeshCollider& m, const FieldReader& r) {
    std::vector<Vec3> vertices;
    std::vector<int> indices;
    auto v = r.member("vertices");
    auto i = r.member("indices");
    if (!v || !i) r.fail("expected {\"vertices\": [...], \"indices\": [...]}");
    readField(*v, vertices);
    readField(*i, indices);
    // Six indices make two triangles; seven are refused. With four vertices the loop below accepts
    // 0 to 3 and refuses -1 and 4.
    if (indices.size() % 3 != 0) r.fail("indices must come in threes");
    for (int k : indices)
      if (k < 0 || static_cast<size_t>(k) >= vertices.size()) r.fail("index out of range");
    // The checks work on local lists, and the component is first touched here, with one rebuild
    // for both lists.
    m.setMesh(std::move(vertices), std::move(indices));
  });

  auto fixed = reg.add<FixedJoint>("FixedJoint");
  jointFields(fixed);

  auto rag = reg.add<RagdollJoint>("RagdollJoint");
  jointFields(rag);
  // The names match exactly, so "Cone" is refused. The fields after it are bound to plain members:
  // writing one does not call reconnect().
  rag.setter("kind",
             [](RagdollJoint& j, const FieldReader& r) {
               std::string k = r.string();
               if (k == "cone")
                 j.kind = RagdollJoint::Kind::Cone;
               else if (k == "hinge")
                 j.kind = RagdollJoint::Kind::Hinge;
               else
                 r.fail("expected \"cone\" or \"hinge\"");
             })
      .field("anchor", &RagdollJoint::anchor)
      .field("axis", &RagdollJoint::axis)
      .field("swingAxis", &RagdollJoint::swingAxis)
      .field("swing1", &RagdollJoint::swing1)
      .field("swing2", &RagdollJoint::swing2)
      .field("twist", &RagdollJoint::twist)
      .field("minAngle", &RagdollJoint::minAngle)
      .field("maxAngle", &RagdollJoint::maxAngle);
  reg.add<LayerCollisionRule>("LayerCollisionRule")
      .field("layerA", &LayerCollisionRule::layerA)
      .field("layerB", &LayerCollisionRule::layerB)
      .field("collide", &LayerCollisionRule::collide);
}

}  // namespace hh
