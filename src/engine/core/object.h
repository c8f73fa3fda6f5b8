// Scene objects, their transforms and their components.
//
// A SceneObject has a name, a tag, a layer, an active flag and a Transform, and owns its
// components. Components get lifecycle calls from the world: onCreate (when added, or when a
// loaded file has set all fields), onStart (before their first physics or frame step),
// onUpdate (per frame), onPhysicsStep (per physics step), onDestroy; and the physics
// callbacks. Destruction is deferred to the end of the frame.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/routine/routine.h"

namespace hh {

class World;
class SceneObject;
class Collider;
struct Contact;
class ReportFields;

class Transform {
 public:
  explicit Transform(SceneObject& owner) : owner_(owner) { touch(); }

  SceneObject& object() const { return owner_; }

  Vec3 localPosition() const { return localPosition_; }
  void setLocalPosition(Vec3 p) {
    localPosition_ = p;
    touch();
  }
  Quat localRotation() const { return localRotation_; }
  void setLocalRotation(Quat q) {
    localRotation_ = q.normalized();
    touch();
  }
  Vec3 localScale() const { return localScale_; }
  void setLocalScale(Vec3 s) {
    localScale_ = s;
    touch();
  }
  Vec3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void setLocalEulerAngles(Vec3 degrees) {
    localRotation_ = Quat::euler(degrees);
    touch();
  }

  Vec3 position() const;
  void setPosition(Vec3 world);
  Quat rotation() const;
  void setRotation(Quat world);
  Vec3 eulerAngles() const { return rotation().eulerAngles(); }
  void setEulerAngles(Vec3 degrees) { setRotation(Quat::euler(degrees)); }
  Vec3 lossyScale() const;
  Mat4 localToWorld() const;
  Vec3 transformPoint(Vec3 local) const;
  Vec3 inverseTransformPoint(Vec3 world) const;

  Transform* parent() const { return parent_; }
  // Re-parents; with keepWorld the world pose stays, otherwise the local pose stays.
  void setParent(Transform* parent, bool keepWorld = true);
  const std::vector<Transform*>& children() const { return children_; }
  Transform* child(size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
  Transform& root();

  // When this pose or one above it last changed, on a clock that only goes forward (one per
  // thread): a pose read at stamp S is still the pose while changedAt() stays at S or below.
  uint64_t changedAt() const {
    uint64_t at = changedAt_;
    for (const Transform* t = parent_; t; t = t->parent_) at = std::max(at, t->changedAt_);
    return at;
  }

 private:
  friend class SceneObject;
  friend class World;
  void touch() { changedAt_ = ++changeClock_; }
  static inline thread_local uint64_t changeClock_ = 0;
  uint64_t changedAt_ = 0;  // 1 or more once made
  SceneObject& owner_;
  Vec3 localPosition_{};
  Quat localRotation_{};
  Vec3 localScale_{1, 1, 1};
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
};

class Component : public Tracked {
 public:
  Component() = default;
  ~Component() override = default;

  // Throws std::logic_error for a component made on its own rather than by addComponent: it has
  // no object and no world.
  SceneObject& object() const {
    if (!object_) [[unlikely]]
      throwNotInAWorld();
    return *object_;
  }
  Transform& transform() const;
  World& world() const;

  bool enabled() const { return enabled_; }
  void setEnabled(bool on);
  // Enabled and on an object that is active in the hierarchy.
  bool isActiveAndEnabled() const;
  bool isDestroyed() const { return destroyRequested_; }

  // Runs the routine at once up to its first wait; it ends with this component.
  RoutineHandle startRoutine(Routine routine);

  // Lifecycle, called by the world.
  virtual void onCreate() {}
  virtual void onStart() {}
  // Most components have no per-frame or per-step work; the world skips those whose type does
  // not override these (see noteWorkOf). An override may call the base versions.
  virtual void onUpdate() {}
  virtual void onPhysicsStep() {}
  virtual void onDestroy() {}
  virtual void onEnable() {}
  virtual void onDisable() {}
  // Called at once by destroy(), before the deferred onDestroy (a joint leaves the world here).
  virtual void onDestroyRequested() {}

  // Physics callbacks, raised after each physics step.
  virtual void onTriggerEnter(Collider&) {}
  virtual void onTriggerExit(Collider&) {}
  virtual void onCollisionEnter(const Contact&) {}
  virtual void onCollisionExit(const Contact&) {}
  virtual void onJointBreak(float /*breakForce*/) {}

  // Fields this component adds to the closing line of a headless run.
  virtual void addReportFields(ReportFields&) const {}
  // Fields this component adds to each frame's line of a --trace file.
  virtual void addTraceFields(ReportFields&) const {}

  // Name used in logs: the type's registered name, or its C++ name.
  std::string debugName() const;

  // Records, from the component's exact type, whether its type overrides onUpdate and
  // onPhysicsStep, so the world skips the calls that would do nothing. Called where a
  // component is made (addComponent, attach, the asset registry); a component whose dynamic
  // type is not T is left alone, and is called every frame and step.
  template <class T>
  static void noteWorkOf(T& c);

 private:
  friend class SceneObject;
  friend class World;
  [[noreturn]] void throwNotInAWorld() const;
  SceneObject* object_ = nullptr;
  bool enabled_ = true;
  bool created_ = false;
  bool started_ = false;
  bool destroyRequested_ = false;
  bool skipUpdate_ = false;
  bool skipPhysicsStep_ = false;
  bool leavingNow_ = false;  // being removed from the world's lists this moment
};

namespace detail {
// Whether T, or a class between it and Component, overrides the member. An override the
// caller cannot name (private or protected) counts as one.
template <class T>
constexpr bool overridesUpdate() {
  if constexpr (requires { &T::onUpdate; })
    return !std::is_same_v<decltype(&T::onUpdate), void (Component::*)()>;
  else
    return true;
}
template <class T>
constexpr bool overridesPhysicsStep() {
  if constexpr (requires { &T::onPhysicsStep; })
    return !std::is_same_v<decltype(&T::onPhysicsStep), void (Component::*)()>;
  else
    return true;
}
}  // namespace detail

template <class T>
void Component::noteWorkOf(T& c) {
  static_assert(std::is_base_of_v<Component, T>);
  if (typeid(c) != typeid(T)) return;
  c.skipUpdate_ = !detail::overridesUpdate<T>();
  c.skipPhysicsStep_ = !detail::overridesPhysicsStep<T>();
}

class SceneObject : public Tracked {
 public:
  SceneObject(World& world, std::string name);
  ~SceneObject() override;

  World& world() const { return world_; }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string t) { tag_ = std::move(t); }
  int layer() const { return layer_; }
  void setLayer(int layer) { layer_ = layer; }

  bool activeSelf() const { return active_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void setActive(bool on);

  // Adds a component and calls its onCreate at once; onStart follows before its first step.
  template <class T, class... Args>
  T& addComponent(Args&&... args) {
    T& c = attach(std::make_unique<T>(std::forward<Args>(args)...));
    createComponent(c);
    return c;
  }
  // Adds without onCreate: the asset loader sets fields first, then creates.
  template <class T>
  T& attach(std::unique_ptr<T> c) {
    T& ref = *c;
    Component::noteWorkOf(ref);
    attachComponent(std::move(c));
    return ref;
  }

  template <class T>
  T* getComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->isDestroyed()) return t;
    return nullptr;
  }
  // This object's and its descendants' components of a type, depth first, in order.
  template <class T>
  std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    collectInChildren<T>(out, includeInactive);
    return out;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  // Runs onCreate of a component added with attach() (once).
  void createComponent(Component& c);

  // Deferred to the end of the frame, with all descendants.
  void destroy();
  bool isDestroyed() const { return destroyRequested_; }
  // Keeps this root object (and its children) alive when a scene is loaded.
  void keepAcrossLoads();
  bool keptAcrossLoads() const { return keep_; }

 private:
  friend class World;
  friend class Transform;
  void attachComponent(std::unique_ptr<Component> c);
  template <class T>
  void collectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->isDestroyed()) out.push_back(t);
    for (Transform* ch : transform_.children_)
      ch->object().collectInChildren<T>(out, includeInactive);
  }
  // Brings the cached hierarchy flag of this subtree up to date, then tells the components
  // whose state changed.
  void propagateActive();

  World& world_;
  std::string name_;
  std::string tag_;
  int layer_ = 0;
  bool active_ = true;
  // Kept, not walked for: every per-frame and per-step callback asks for it.
  bool activeInHierarchy_ = true;
  bool keep_ = false;
  bool destroyRequested_ = false;
  bool leavingNow_ = false;  // being removed from the world's lists this moment
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
};

// The name a component type goes by in logs (the asset registry names each type it registers);
// an unnamed type shows its C++ name.
void setComponentTypeName(const std::type_info& type, const std::string& name);

inline bool Component::isActiveAndEnabled() const {
  return enabled_ && object_->activeInHierarchy();
}

}  // namespace hh
