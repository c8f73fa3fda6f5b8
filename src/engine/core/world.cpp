// In this file, in order: ReportFields, SceneManager, then World: objects and
// components, deferred destruction, the phases of a frame (clocks, starts, physics steps,
// frame step, end of frame), scene loads, World::frame, and the report and trace fields.
#include "engine/core/world.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <limits>
#include <unordered_set>

#include "engine/platform/log.h"

namespace hh {

// ---- ReportFields ---------------------------------------------------------------------------

std::string ReportFields::quote(const std::string& s) {
  std::string out = "\"";
  for (char ch : s) {
    switch (ch) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        if (static_cast<unsigned char>(ch) < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", ch);
          out += buf;
        } else {
          out += ch;
        }
    }
  }
  return out + "\"";
}

static std::string number(double v) {
  // JSON has no way to write NaN or infinity. Nine significant digits are enough to restore any
  // float exactly.
  if (!std::isfinite(v)) return "null";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", v);
  return buf;
}

// Setting a key again replaces its value in place, so the key keeps its first position in the
// output. The text is stored as given and must already be valid JSON.
void ReportFields::set(const std::string& key, std::string json) {
  for (auto& [k, v] : fields_)
    if (k == key) {
      v = std::move(json);
      return;
    }
  fields_.emplace_back(key, std::move(json));
}
bool ReportFields::has(const std::string& key) const {
  return std::any_of(fields_.begin(), fields_.end(), [&](const auto& f) { return f.first == key; });
}
void ReportFields::setString(const std::string& k, const std::string& v) {
  set(k, quote(v));
}
void ReportFields::setNumber(const std::string& k, double v) {
  set(k, number(v));
}
void ReportFields::setInt(const std::string& k, long long v) {
  set(k, std::to_string(v));
}
void ReportFields::setBool(const std::string& k, bool v) {
  set(k, v ? "true" : "false");
}
void ReportFields::setVec2(const std::string& k, Vec2 v) {
  set(k, "[" + number(v.x) + "," + number(v.y) + "]");
}
void ReportFields::setVec3(const std::string& k, Vec3 v) {
  set(k, "[" + number(v.x) + "," + number(v.y) + "," + number(v.z) + "]");
}
void ReportFields::setVec4(const std::string& k, Vec4 v) {
  set(k, "[" + number(v.x) + "," + number(v.y) + "," + number(v.z) + "," + number(v.w) + "]");
}
void ReportFields::setObjects(const std::string& k, const std::vector<ReportFields>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + items[i].json();
  set(k, out + "]");
}

// Only keys are quoted here; values went through quote or number when they were set, and quoting
// them again would turn them into strings.
std::string ReportFields::json() const {
  std::string out = "{";
  for (size_t i = 0; i < fields_.size(); ++i)
    out += (i ? "," : "") + quote(fields_[i].first) + ":" + fields_[i].second;
  return out + "}";
}

// ---- SceneManager ---------------------------------------------------------------------------

int SceneManager::buildIndexOf(const std::string& name) const {
  auto it = std::find(buildList_.begin(), buildList_.end(), name);
  return it == buildList_.end() ? -1 : static_cast<int>(it - buildList_.begin());
}

void SceneManager::load(const std::string& name) {
  if (buildIndexOf(name) < 0) {
    log::error("no scene named '" + name + "' in the build list");
    return;
  }
  // Only remembered here; endFrame does the load. A second request in the same frame replaces the
  // first.
  pending_ = name;
}

void SceneManager::load(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= static_cast<int>(buildList_.size())) {
    log::error("no scene with build index " + std::to_string(buildIndex));
    return;
  }
  pending_ = buildList_[buildIndex];
}

// ---- World ----------------------------------------------------------------------------------

World::World() : scheduler_(time_) {}

World::~World() {
  // Routines stop before the objects they may use go. The systems are freed last, so an onDestroy
  // can still reach them.
  scheduler_.stopAll();
  tearingDown_ = true;
  // Loops because an onDestroy may create objects. Kept objects go too, unlike in unloadScene.
  while (!objectOrder_.empty()) {
    std::vector<SceneObject*> roots;
    for (SceneObject* o : objectOrder_)
      if (!o->transform().parent()) roots.push_back(o);
    destroyNow(roots);
  }
  owned_.clear();
  systems_.clear();
}

SceneObject& World::createObject(std::string name) {
  // Held by pointer, so the reference returned stays valid when the vector grows.
  owned_.push_back(std::make_unique<SceneObject>(*this, std::move(name)));
  SceneObject& o = *owned_.back();
  registerObject(&o);
  return o;
}

void World::registerObject(SceneObject* o) {
  objectOrder_.push_back(o);
}

void World::registerComponent(Component* c) {
  components_.push_back(c);
  pendingStart_.push_back(c);
  ++startableChanges_;
  if (!c->skipUpdate_) updaters_.push_back(c);
  if (!c->skipPhysicsStep_) physicsSteppers_.push_back(c);
  // Only lists that componentsOf has already made are here; a later one fills itself from
  // components_. Each add uses dynamic_cast, so the component must be fully constructed by now.
  for (auto& [type, list] : typeLists_) list->add(c);
}

std::vector<SceneObject*> World::findWithTag(const std::string& tag) const {
  std::vector<SceneObject*> out;
  for (SceneObject* o : objectOrder_)
    if (o->tag() == tag && !o->isDestroyed() && o->activeInHierarchy()) out.push_back(o);
  return out;
}

SceneObject* World::findObject(const std::string& name) const {
  for (SceneObject* o : objectOrder_)
    if (o->name() == name && !o->isDestroyed() && o->activeInHierarchy()) return o;
  return nullptr;
}

// Runs its body once per component, however many paths ask for its destruction. The flag goes up
// before the callback, so a destroy asked for inside it returns at once. The component leaves
// componentsOf's lists here, so a loop that destroys as it goes should walk findAll's copy.
bool World::markDoomed(Component& c) {
  if (c.destroyRequested_) return false;
  c.destroyRequested_ = true;
  for (auto& [type, list] : typeLists_) list->remove(&c);
  scheduler_.stopOwnedBy(&c);
  guarded("onDestroyRequested", &c, [&] { c.onDestroyRequested(); });
  return true;
}

void World::destroy(Component& c) {
  // Queued only on the first request, so flushDestroyed never meets the same component twice.
  if (markDoomed(c)) pendingDestroyComponents_.push_back(&c);
}

void World::requestDestroy(SceneObject& o) {
  if (o.destroyRequested_) return;
  o.destroyRequested_ = true;
  // These are flagged but not queued: they are freed with their object. The children queue
  // themselves ahead of their parent, and flushDestroyed reduces them to the topmost.
  for (auto& c : o.components_) markDoomed(*c);
  for (Transform* ch : o.transform().children()) requestDestroy(ch->object());
  pendingDestroyObjects_.push_back(&o);
}

void World::logEscaped(const char* what, const Component* c, const char* message) {
  std::string who = c ? c->debugName() : std::string("?");
  log::error(std::string(what) + " of " + who +
             (message ? std::string(" failed: ") + message
                      : std::string(" failed with an unknown exception")));
}

void World::beginFrame(float unscaledDelta) {
  time_.unscaledDeltaTime = unscaledDelta;
  time_.deltaTime = unscaledDelta * time_.timeScale;
  // Advances by the unscaled delta even when timeScale is 0. takeInput and runPhysicsSteps
  // subtract the delta again to find the frame's start.
  time_.unscaledTime += unscaledDelta;
  time_.time += time_.deltaTime;
  ++time_.frameCount;
}

void World::runStarts() {
  // startsLookedAt_ begins at the largest value, so the first call does look.
  if (startsLookedAt_ == startableChanges_) return;
  startsLookedAt_ = startableChanges_;  // a start below that lets another start is seen next time
  // Index loop: components added by a start callback start in the same pass.
  for (size_t i = 0; i < pendingStart_.size(); ++i) {
    Component* c = pendingStart_[i];
    if (!c || c->started_ || c->destroyRequested_ || !c->created_ || !c->isActiveAndEnabled())
      continue;
    // Set before the call, so an onStart that throws is logged and not tried again.
    c->started_ = true;
    // Emptied rather than erased, which would shift the entries under the index. Components that
    // cannot start yet stay in the list for a later look.
    pendingStart_[i] = nullptr;
    guarded("onStart", c, [&] { c->onStart(); });
  }
  std::erase(pendingStart_, nullptr);
}

void World::stepPhysics() {
  runStarts();
  time_.inPhysicsStep = true;
  // The list may grow during the pass; components added now wait for the next step.
  size_t n = physicsSteppers_.size();
  for (size_t i = 0; i < n; ++i) {
    // The flags are read at the moment of the call, since an earlier callback in this pass may
    // have destroyed or disabled this one. destroy only flags it, so the pointer is still good.
    Component* c = physicsSteppers_[i];
    if (c->started_ && !c->destroyRequested_ && c->isActiveAndEnabled())
      guarded("onPhysicsStep", c, [&] { c->onPhysicsStep(); });
  }
  // Index loops over the systems: a callback may add one (a new canvas adds the UI's).
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->physicsStep(time_.fixedDeltaTime);
  // Counted before the scheduler runs, so routines resumed by it see this step included, while the
  // callbacks above saw the previous count.
  ++time_.physicsStepCount;
  scheduler_.afterPhysicsStep();
  time_.inPhysicsStep = false;
}

void World::takeInput() {
  const double frameStart = time_.unscaledTime - time_.unscaledDeltaTime;
  // An event goes only once both the last step's window and the last frame's have passed it. In
  // frames too short for a step, stepInput stays behind and the events wait for the next step.
  // Must come before frameInput is overwritten below.
  pointer_.forgetUpTo(std::min(time_.stepInput.upTo, time_.frameInput.upTo));
  // After every window a step has read: a step's reaches a hair past its time.
  pointer_.arrive(std::max(frameStart, time_.stepInput.upTo), time_.unscaledTime);
  time_.frameInput = {frameStart, time_.unscaledTime};
}

void World::runPhysicsSteps() {
  // Read before the frame's time is added: this much of the first step was already covered by
  // earlier frames.
  const double carried = time_.physicsAccumulator;
  const double frameStart = time_.unscaledTime - time_.unscaledDeltaTime;
  time_.physicsAccumulator += time_.deltaTime;
  int steps = 0;
  // The small tolerance keeps 1/60 s frames from drifting a step late after many frames.
  while (time_.physicsAccumulator + 1e-7 >= time_.fixedDeltaTime &&
         steps < time_.maxPhysicsStepsPerFrame) {
    time_.physicsAccumulator -= time_.fixedDeltaTime;
    // With a 0.02 step, 0.015 carried and a 0.03 frame at scale 1, two steps run, ending 0.005 and
    // 0.025 into the frame, and 0.005 is carried on. At half scale the first would end 0.01 into
    // the frame in unscaled time.
    ++steps;
    // Where in the frame this step's time ends, so it sees the input up to there and no more.
    const double scaledInto = steps * static_cast<double>(time_.fixedDeltaTime) - carried;
    const double into =
        time_.timeScale > 0 ? scaledInto / time_.timeScale : time_.unscaledDeltaTime;
    // A backlog of more than one step makes the offset negative, and the tolerance above can put
    // it just past the end; both are held to the frame.
    const double stepEnd =
        frameStart + std::clamp(into, 0.0, static_cast<double>(time_.unscaledDeltaTime));
    // Starts where the last step's window ended, so no event is read by two steps, unless
    // dropPending moved the start further on.
    const double after = std::max(time_.stepInput.upTo, pointer_.playResumesAfter());
    time_.stepInput = {after, pointer_.stepInputEnd(after, stepEnd)};
    stepPhysics();
  }
  // With a cap of 4, a 0.02 step and 0.2 to cover, 0.12 is left and dropped. A remainder of one
  // step or less is kept.
  if (steps == time_.maxPhysicsStepsPerFrame && time_.physicsAccumulator > time_.fixedDeltaTime)
    time_.physicsAccumulator = 0;  // a long stall: drop the backlog rather than spiral
}

void World::runFrameStep() {
  // Again after the physics steps, so a component they created can start before its first
  // onUpdate. Ones added during the loop below wait for the next frame.
  runStarts();
  size_t n = updaters_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = updaters_[i];
    if (c->started_ && !c->destroyRequested_ && c->isActiveAndEnabled())
      guarded("onUpdate", c, [&] { c->onUpdate(); });
  }
  scheduler_.frameStep();
}

// All the trees at once: each list below is swept once, however many objects go.
void World::destroyNow(const std::vector<SceneObject*>& roots) {
  // Gather the subtrees, children after parents.
  std::vector<SceneObject*> doomed(roots);
  // The list grows while it is walked, which reaches every depth without recursion.
  for (size_t i = 0; i < doomed.size(); ++i)
    for (Transform* ch : doomed[i]->transform().children()) doomed.push_back(&ch->object());
  // Everything is flagged before the first onDestroy, so no callback sees a doomed neighbour as
  // live. Roots from unloadScene or the destructor get their flag only here.
  for (SceneObject* o : doomed) {
    o->destroyRequested_ = true;
    for (auto& c : o->components_) markDoomed(*c);
  }
  for (SceneObject* o : doomed)
    for (auto& c : o->components_)
      if (c->created_) guarded("onDestroy", c.get(), [&] { c->onDestroy(); });

  // Flags rather than a set of the doomed: a scene's teardown runs this once per root.
  for (SceneObject* o : doomed) {
    o->leavingNow_ = true;
    for (auto& c : o->components_) c->leavingNow_ = true;
  }
  // Every raw pointer to the leaving must be out of these lists before owned_ frees them.
  auto leaving = [](Component* c) { return c->leavingNow_; };
  std::erase_if(components_, leaving);
  std::erase_if(updaters_, leaving);
  std::erase_if(physicsSteppers_, leaving);
  // The null check is for entries that runStarts has emptied but not yet swept.
  std::erase_if(pendingStart_, [](Component* c) { return c && c->leavingNow_; });
  std::erase_if(pendingDestroyComponents_, [](Component* c) { return c->leavingNow_; });
  std::erase_if(objectOrder_, [](SceneObject* o) { return o->leavingNow_; });
  for (SceneObject* root : roots) {
    // Only a root can have a surviving parent, whose child list would otherwise keep a dangling
    // pointer.
    if (Transform* p = root->transform().parent()) std::erase(p->children_, &root->transform());
    root->transform().parent_ = nullptr;
  }
  for (SceneObject* o : doomed) o->transform().children_.clear();
  // The memory goes here; until now pointers among the doomed still worked, as their onDestroy may
  // need.
  std::erase_if(owned_, [](const std::unique_ptr<SceneObject>& o) { return o->leavingNow_; });
}

void World::flushDestroyed() {
  // Destroying may request more destruction (a component's onDestroy): loop until quiet.
  while (!pendingDestroyComponents_.empty() || !pendingDestroyObjects_.empty()) {
    // Taken into a local, so requests made by the callbacks below land in the member list and are
    // handled on the next turn.
    auto comps = std::move(pendingDestroyComponents_);
    pendingDestroyComponents_.clear();
    for (Component* c : comps) {
      SceneObject& o = c->object();
      if (o.destroyRequested_) continue;  // goes with its object below
      if (c->created_) guarded("onDestroy", c, [&] { c->onDestroy(); });
      // Out of every list first, because the erase from the object's own components frees it.
      std::erase(components_, c);
      std::erase(updaters_, c);
      std::erase(physicsSteppers_, c);
      std::erase(pendingStart_, c);
      std::erase_if(o.components_,
                    [&](const std::unique_ptr<Component>& p) { return p.get() == c; });
    }
    auto objs = std::move(pendingDestroyObjects_);
    pendingDestroyObjects_.clear();
    if (objs.empty()) continue;
    // A queued object may already have been freed by unloadScene, so its pointer is looked up here
    // before it is followed. Erasing on a match also drops duplicates.
    std::unordered_set<SceneObject*> alive(objectOrder_.begin(), objectOrder_.end());
    std::vector<SceneObject*> roots;
    for (SceneObject* o : objs) {
      // Only subtree roots (descendants go with them), each once.
      if (!alive.erase(o)) continue;
      Transform* p = o->transform().parent();
      // Destroying a parent queues child and parent; the child is passed over here and goes with
      // the parent's tree.
      if (p && p->object().destroyRequested_) continue;
      roots.push_back(o);
    }
    destroyNow(roots);
  }
}

void World::unloadScene() {
  std::vector<SceneObject*> roots;
  // Only roots are tested: a kept root saves its whole tree, and the mark on a child does not save
  // it from its root.
  for (SceneObject* o : objectOrder_)
    if (!o->transform().parent() && !o->keep_) roots.push_back(o);
  tearingDown_ = true;
  destroyNow(roots);
  tearingDown_ = false;
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->sceneUnloaded();
}

void World::loadSceneNow(const std::string& name) {
  unloadScene();
  // Finishes destruction that the old scene's onDestroy callbacks asked for, before the builder
  // adds anything.
  flushDestroyed();
  // Set before the builder runs, so code it calls already sees the new scene as active.
  scenes_.activeName_ = name;
  ++scenes_.loads_;
  if (scenes_.builder) scenes_.builder(*this, name);
}

void World::endFrame() {
  flushDestroyed();
  if (!scenes_.pending_.empty()) {
    // Taken out before the load, so a load requested while the new scene is built stays pending
    // until the next frame's end.
    std::string next = std::move(scenes_.pending_);
    scenes_.pending_.clear();
    loadSceneNow(next);
  }
}

// The input hook runs after the clocks move and before takeInput, so its events join this frame.
// Drawing comes before endFrame, so objects destroyed during the frame are still in memory then.
void World::frame(float unscaledDelta, const FrameHooks& hooks) {
  beginFrame(unscaledDelta);
  if (hooks.input) hooks.input(*this);
  takeInput();
  runPhysicsSteps();
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->beforeUpdate();
  runFrameStep();
  if (hooks.draw) hooks.draw(*this);
  endFrame();
}

ReportFields World::report() const {
  ReportFields r;
  // Components share one set of fields: when two write the same key, the later created wins. One
  // that throws keeps what it wrote before.
  for (Component* c : components_)
    if (!c->destroyRequested_) guarded("addReportFields", c, [&] { c->addReportFields(r); });
  return r;
}

ReportFields World::traceFields() const {
  ReportFields r;
  for (Component* c : components_)
    if (!c->destroyRequested_) guarded("addTraceFields", c, [&] { c->addTraceFields(r); });
  return r;
}

}  // namespace hh
