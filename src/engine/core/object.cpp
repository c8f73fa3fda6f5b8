/*
 * Carries poses, active state and lifecycle calls through a tree of objects. World poses are
 * worked out on each read by walking up the parents, while writes convert to local values and
 * stamp the change with touch(). The active flag is instead cached per object, and setActive and
 * setParent push changes down through propagateActive. A component is attached first and created
 * second; enable and disable callbacks reach it only once it is created, and lifecycle callbacks
 * run through World::guarded.
 */
#include "engine/core/object.h"

#include <algorithm>
#include <stdexcept>
#include <typeindex>
#include <unordered_map>

#include "engine/core/world.h"

namespace hh {

// ---- Transform ------------------------------------------------------------------------------

Mat4 Transform::localToWorld() const {
  Mat4 local = Mat4::trs(localPosition_, localRotation_, localScale_);
  return parent_ ? parent_->localToWorld() * local : local;
}

Vec3 Transform::position() const {
  return parent_ ? parent_->transformPoint(localPosition_) : localPosition_;
}

void Transform::setPosition(Vec3 world) {
  localPosition_ = parent_ ? parent_->inverseTransformPoint(world) : world;
  touch();
}

Quat Transform::rotation() const {
  // Normalizing at each level keeps rounding errors from growing down a deep chain.
  return parent_ ? (parent_->rotation() * localRotation_).normalized() : localRotation_;
}

void Transform::setRotation(Quat world) {
  // Solves parent * local = world for local; the inverse is a plain conjugate, so the parent's
  // rotation must be unit length.
  localRotation_ =
      parent_ ? (parent_->rotation().inverse() * world).normalized() : world.normalized();
  touch();
}

Vec3 Transform::lossyScale() const {
  // Multiplies scales axis by axis and ignores rotation, so under a rotated parent with uneven
  // scale it is only an approximation.
  return parent_ ? scale(parent_->lossyScale(), localScale_) : localScale_;
}

Vec3 Transform::transformPoint(Vec3 local) const {
  Vec3 p = localPosition_ + localRotation_ * scale(local, localScale_);
  return parent_ ? parent_->transformPoint(p) : p;
}

Vec3 Transform::inverseTransformPoint(Vec3 world) const {
  // Undoes transformPoint from the root down, and at each level in reverse order: translation,
  // rotation, then scale.
  Vec3 p = parent_ ? parent_->inverseTransformPoint(world) : world;
  Vec3 r = localRotation_.inverse() * (p - localPosition_);
  // An axis scaled to 0 has lost its coordinate, so it comes back as 0 instead of infinity or NaN.
  auto safeDiv = [](float a, float s) { return s != 0 ? a / s : 0.0f; };
  return {safeDiv(r.x, localScale_.x), safeDiv(r.y, localScale_.y), safeDiv(r.z, localScale_.z)};
}

void Transform::setParent(Transform* parent, bool keepWorld) {
  if (parent == parent_) return;
  // The world pose must be read before parent_ changes, since it is derived from the parent chain.
  Vec3 worldPos = position();
  Quat worldRot = rotation();
  if (parent_) std::erase(parent_->children_, this);
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  touch();
  // Only position and rotation are restored. The local scale stays, so the world scale changes if
  // the new parent's differs.
  if (keepWorld) {
    setPosition(worldPos);
    setRotation(worldRot);
  }
  // The new parent may be active where the old one was not, so moving an object can fire onEnable
  // or onDisable in its subtree.
  object().propagateActive();
}

Transform& Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return *t;
}

// ---- Component ------------------------------------------------------------------------------

Transform& Component::transform() const {
  return object().transform();
}
World& Component::world() const {
  return object().world();
}

void Component::throwNotInAWorld() const {
  throw std::logic_error(
      "a " + readableTypeName(typeid(*this)) +
      " used outside any world: make components with SceneObject::addComponent, on an "
      "object of a live World");
}

void Component::setEnabled(bool on) {
  if (on == enabled_) return;
  bool was = isActiveAndEnabled();
  enabled_ = on;
  if (on) ++world().startableChanges_;
  bool now = isActiveAndEnabled();
  // On an inactive object both values are false and only the flag changes. A component not yet
  // created hears nothing here; createComponent calls its onEnable later.
  if (was != now && created_) {
    World::guarded(now ? "onEnable" : "onDisable", this, [&] { now ? onEnable() : onDisable(); });
  }
}

RoutineHandle Component::startRoutine(Routine routine) {
  return world().scheduler().start(std::move(routine), this, debugName());
}

namespace {
// Made on first use, so names can be registered during static initialization whatever the order.
std::unordered_map<std::type_index, std::string>& typeNames() {
  static std::unordered_map<std::type_index, std::string> names;
  return names;
}
}  // namespace

void setComponentTypeName(const std::type_info& type, const std::string& name) {
  typeNames()[type] = name;
}

std::string Component::debugName() const {
  auto it = typeNames().find(typeid(*this));
  return (it != typeNames().end() ? it->second : readableTypeName(typeid(*this))) + " on '" +
         (object_ ? object_->name() : std::string("no object")) + "'";
}

// ---- SceneObject ----------------------------------------------------------------------------

SceneObject::SceneObject(World& world, std::string name)
    : world_(world), name_(std::move(name)), transform_(*this) {}

SceneObject::~SceneObject() = default;

void SceneObject::propagateActive() {
  std::vector<SceneObject*> changed;
  std::vector<SceneObject*> todo{this};
  while (!todo.empty()) {
    SceneObject* o = todo.back();
    todo.pop_back();
    const Transform* parent = o->transform_.parent_;
    bool now = o->active_ && (!parent || parent->object().activeInHierarchy_);
    // Descendants depend on this flag and their own, so an unchanged flag ends the walk here. A
    // child switched off itself stays false when its parent goes on or off, and its subtree is
    // skipped.
    if (now == o->activeInHierarchy_) continue;
    o->activeInHierarchy_ = now;
    if (now) ++world_.startableChanges_;
    changed.push_back(o);
    // Pushed in reverse so the first child is popped first: callbacks run parent before child,
    // siblings in order.
    for (auto it = o->transform_.children_.rbegin(); it != o->transform_.children_.rend(); ++it)
      todo.push_back(&(*it)->object());
  }
  // Flags first, callbacks after: a callback sees the whole subtree as it now is.
  for (SceneObject* o : changed) {
    bool now = o->activeInHierarchy_;
    for (auto& c : o->components_) {
      if (!c->enabled_ || !c->created_ || c->isDestroyed()) continue;
      World::guarded(now ? "onEnable" : "onDisable", c.get(),
                     [&] { now ? c->onEnable() : c->onDisable(); });
    }
  }
}

void SceneObject::setActive(bool on) {
  if (on == active_) return;
  // Under an inactive parent this changes only the object's own flag; the hierarchy flag stays
  // false and no callback runs.
  active_ = on;
  propagateActive();
}

void SceneObject::attachComponent(std::unique_ptr<Component> c) {
  // The owner is set before registration, so the world receives a component that already knows its
  // object.
  c->object_ = this;
  Component* raw = c.get();
  components_.push_back(std::move(c));
  world_.registerComponent(raw);
}

void SceneObject::createComponent(Component& c) {
  if (c.created_) return;
  // Set before onCreate runs, so a nested call for the same component returns at once.
  c.created_ = true;
  ++world_.startableChanges_;
  World::guarded("onCreate", &c, [&] { c.onCreate(); });
  // Tested after onCreate, so a component that disables itself there gets no onEnable from here.
  if (c.isActiveAndEnabled()) World::guarded("onEnable", &c, [&] { c.onEnable(); });
}

void SceneObject::destroy() {
  world_.requestDestroy(*this);
}

void SceneObject::keepAcrossLoads() {
  // Called on a child, this marks the root of its tree, not the child.
  transform_.root().object().keep_ = true;
}

}  // namespace hh
