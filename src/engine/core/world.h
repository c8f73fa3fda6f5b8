// The world: every live scene object, the clocks, the pointer, the routine scheduler, the
// scene manager and the engine systems (physics, ...). Each world owns all of these: its
// routines, waits and pointer read its clocks, whatever other worlds exist. There is no
// current world: components reach theirs through world(), hooks and static helpers are handed
// it, so two live worlds (a test's, a preview's) never see each other's state.
//
// World::frame runs one frame; the runtime, a browser's main loop, tests and benchmarks all
// call it. Its order of phases is written once, in docs/architecture.md ("One frame").
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/layers.h"
#include "engine/core/object.h"
#include "engine/core/pointer.h"
#include "engine/routine/clock.h"
#include "engine/routine/scheduler.h"

namespace hh {

// Pixels from each edge that a notch, a rounded corner or a system bar may hide.
struct Insets {
  float left = 0, top = 0, right = 0, bottom = 0;
};

// The world's screen in pixels. The runtime sets it from the game's design size or the window;
// a test sets its own.
struct Screen {
  Screen() = default;
  Screen(int w, int h) : width(w), height(h) {}

  int width = 0;
  int height = 0;
  // Pixels per density-independent unit (a CSS pixel in a browser, a dp on a phone), so a
  // length meant for a finger is the same on every screen.
  float density = 1;
  Insets safeArea;
};

// Extra fields of the closing JSON line of a headless run; values are stored as JSON text.
class ReportFields {
 public:
  void setString(const std::string& key, const std::string& value);
  void setNumber(const std::string& key, double value);
  void setInt(const std::string& key, long long value);
  void setBool(const std::string& key, bool value);
  void setVec2(const std::string& key, Vec2 v);
  void setVec3(const std::string& key, Vec3 v);
  void setVec4(const std::string& key, Vec4 v);
  // An array of objects, each one's fields in order.
  void setObjects(const std::string& key, const std::vector<ReportFields>& items);
  // A value already written as JSON.
  void setJson(const std::string& key, std::string json) { set(key, std::move(json)); }
  bool has(const std::string& key) const;
  const std::vector<std::pair<std::string, std::string>>& fields() const { return fields_; }
  // The fields as one JSON object.
  std::string json() const;
  static std::string quote(const std::string& s);

 private:
  void set(const std::string& key, std::string json);
  std::vector<std::pair<std::string, std::string>> fields_;
};

// An engine service stepped by the world (physics, ...).
class System {
 public:
  virtual ~System() = default;
  // One fixed step: simulate, then raise the physics callbacks.
  virtual void physicsStep(float /*dt*/) {}
  // After the frame's physics steps, before the start and per-frame callbacks.
  virtual void beforeUpdate() {}
  // The scene's objects are gone; start afresh.
  virtual void sceneUnloaded() {}
};

class SceneManager {
 public:
  void setBuildList(std::vector<std::string> names) { buildList_ = std::move(names); }
  const std::vector<std::string>& buildList() const { return buildList_; }
  int buildIndexOf(const std::string& name) const;  // -1 when absent

  const std::string& activeName() const { return activeName_; }
  int activeIndex() const { return buildIndexOf(activeName_); }

  // Takes effect at the end of the frame. Unknown scenes are logged and ignored.
  void load(const std::string& name);
  void load(int buildIndex);
  bool loadPending() const { return !pending_.empty(); }
  // How many scenes the world has loaded: what is kept per scene knows a new one by it.
  long long loads() const { return loads_; }

  // Builds a scene's objects into the world (the runtime sets the asset loader here).
  std::function<void(World&, const std::string&)> builder;

 private:
  friend class World;
  std::vector<std::string> buildList_;
  std::string activeName_;
  std::string pending_;
  long long loads_ = 0;
};

// What the world's owner does in the phases of a frame the world cannot do itself.
struct FrameHooks {
  // Right after the clocks advance: feed the pointer (a window, a replay, a test).
  std::function<void(World&)> input;
  // After the per-frame callbacks and routines, before the end of the frame.
  std::function<void(World&)> draw;
};

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  SceneObject& createObject(std::string name = "Object");

  // Every component of the type whose destruction has not been asked for, on active objects
  // or not, in the order of creation. Kept up to date as components come and go, so that a
  // routine reading it every step searches nothing; the reference lives as long as the world.
  template <class T>
  const std::vector<T*>& componentsOf() const {
    auto [it, added] = typeLists_.try_emplace(typeid(T));
    if (added) {
      auto list = std::make_unique<TypeList<T>>();
      for (Component* c : components_)
        if (!c->isDestroyed()) list->add(c);
      it->second = std::move(list);
    }
    return static_cast<const TypeList<T>&>(*it->second).items;
  }
  template <class T>
  T* findFirst() const {
    for (T* t : componentsOf<T>())
      if (t->isActiveAndEnabled()) return t;
    return nullptr;
  }
  // Every live component of the type on active objects, in the order of creation.
  template <class T>
  std::vector<T*> findAll(bool includeInactive = false) const {
    std::vector<T*> out;
    for (T* t : componentsOf<T>())
      if (includeInactive || t->isActiveAndEnabled()) out.push_back(t);
    return out;
  }
  std::vector<SceneObject*> findWithTag(const std::string& tag) const;
  SceneObject* findObject(const std::string& name) const;
  const std::vector<SceneObject*>& objects() const { return objectOrder_; }

  // Deferred: the component is unhooked at once from the physics (onDestroyRequested), and
  // gone at the end of the frame.
  void destroy(Component& c);

  Time& time() { return time_; }
  const Time& time() const { return time_; }
  Pointer& pointer() { return pointer_; }
  Screen& screen() { return screen_; }
  Scheduler& scheduler() { return scheduler_; }
  SceneManager& scenes() { return scenes_; }
  // Named before a scene file that names layers loads.
  LayerNames& layers() { return layers_; }
  const LayerNames& layers() const { return layers_; }

  template <class S>
  S& addSystem(std::unique_ptr<S> s) {
    S& ref = *s;
    systemIndex_[typeid(S)] = s.get();
    systems_.push_back(std::move(s));
    return ref;
  }
  template <class S>
  S* system() const {
    auto it = systemIndex_.find(typeid(S));
    return it == systemIndex_.end() ? nullptr : static_cast<S*>(it->second);
  }

  // What a layer above keeps per world (the render's lighting, say): one of each type, made
  // with its defaults on first use, gone with the world; never a process's singleton.
  template <class T>
  T& settings() {
    std::shared_ptr<void>& slot = settings_[typeid(T)];
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
  }

  // The one frame function: every phase of a frame, in order (docs/architecture.md).
  void frame(float unscaledDelta, const FrameHooks& hooks = {});

  // Loads a scene now (start-up, tests); the old scene's objects go first.
  void loadSceneNow(const std::string& name);

  // Calls fn, logging what escapes it; true when it returned normally. A template, so the
  // per-callback path makes no std::function.
  template <class F>
  static bool guarded(const char* what, const Component* c, F&& fn) {
    try {
      fn();
      return true;
    } catch (const std::exception& e) {
      logEscaped(what, c, e.what());
    } catch (...) {
      logEscaped(what, c, nullptr);
    }
    return false;
  }

  // Fields from every live component, for the closing line.
  ReportFields report() const;
  // Fields from every live component, for a frame's trace line.
  ReportFields traceFields() const;

  // True while a scene's objects are torn down (a load, or the world's end): systems then
  // skip callbacks to objects that are about to go too.
  bool tearingDown() const { return tearingDown_; }

 private:
  friend class SceneObject;
  friend class Component;
  static void logEscaped(const char* what, const Component* c, const char* message);
  void registerObject(SceneObject* o);
  void registerComponent(Component* c);
  void requestDestroy(SceneObject& o);
  // Flags a component as going: its routines stop and it leaves the physics at once. False
  // when it was already flagged.
  bool markDoomed(Component& c);
  void beginFrame(float unscaledDelta);
  // The frame's input phase is over: the pointer takes what was added.
  void takeInput();
  void runPhysicsSteps();
  // One physics step; runs pending start callbacks first.
  void stepPhysics();
  void runFrameStep();
  void endFrame();
  void runStarts();
  void flushDestroyed();
  void unloadScene();
  void destroyNow(const std::vector<SceneObject*>& roots);

  Time time_;
  Pointer pointer_;
  Screen screen_;
  Scheduler scheduler_;
  SceneManager scenes_;
  LayerNames layers_;
  std::vector<std::unique_ptr<SceneObject>> owned_;  // roots and children alike
  std::vector<SceneObject*> objectOrder_;
  std::vector<Component*> components_;  // order of creation
  std::vector<Component*> pendingStart_;
  // Moved by whatever may let a waiting component start (one added, made or enabled, an object
  // made active): the waiting list is looked through only when it has moved since the last look.
  uint64_t startableChanges_ = 0;
  uint64_t startsLookedAt_ = ~uint64_t{0};
  std::vector<SceneObject*> pendingDestroyObjects_;
  std::vector<Component*> pendingDestroyComponents_;
  std::vector<std::unique_ptr<System>> systems_;
  std::unordered_map<std::type_index, System*> systemIndex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> settings_;
  // The components that have work in a phase, in the order of creation: the frame loop
  // visits only these.
  std::vector<Component*> updaters_;
  std::vector<Component*> physicsSteppers_;

  // componentsOf's lists, one a type asked for.
  struct TypeListBase {
    virtual ~TypeListBase() = default;
    virtual void add(Component* c) = 0;
    virtual void remove(Component* c) = 0;
  };
  template <class T>
  struct TypeList final : TypeListBase {
    std::vector<T*> items;
    void add(Component* c) override {
      if (auto* t = dynamic_cast<T*>(c)) items.push_back(t);
    }
    void remove(Component* c) override {
      if (auto* t = dynamic_cast<T*>(c)) std::erase(items, t);
    }
  };
  mutable std::unordered_map<std::type_index, std::unique_ptr<TypeListBase>> typeLists_;
  bool tearingDown_ = false;
};

}  // namespace hh
