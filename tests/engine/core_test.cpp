// Scene objects and their components: callbacks, destruction, activity, look-ups, failures,
// overrides, reports, poses and layers. In this file:
//   Lifecycle*, Destroy*, InactiveObjects*, MovingUnder*   callback order, end-of-frame
//                                                          destruction, inactive parents
//   FindAll*, ComponentsOf*,                    look-ups in creation order, kept lists;
//   ComponentAddedDuringAFrame*, AWaiting*      late components, components let go
//   ExceptionInACallback*, *DeadRef*            callbacks that throw; empty and dead Refs
//   CallsBase .. NoWork, ABaseCallingOverride*  overrides that call the base stay called
//   AReportFieldThatThrows*                     one failing report field spares the others
//   TransformComposes*, MathTest, LayerTest     parent poses, Euler angles, layer names
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

#include "engine/assets/registry.h"
#include "engine/core/layers.h"
#include "support/world_fixture.h"

namespace hh::test {
namespace {

using ::testing::ElementsAre;

using CoreTest = WorldTest;

TEST_F(CoreTest, LifecycleRunsCreateStartPhysicsUpdateThenDestroyAtEndOfFrame) {
  auto& j = journal;
  SceneObject& o = object();
  // addComponent runs create and enable before it returns; start waits for the next frame.
  o.addComponent<Recorder>(&j, "a");
  EXPECT_THAT(j, ElementsAre("a:create", "a:enable"));
  j.clear();

  world.frame(0.02f);
  EXPECT_THAT(j, ElementsAre("a:start", "a:physics", "a:update"));
  j.clear();

  bool aliveAtDraw = false;
  // The input hook runs before the frame's steps, so an object destroyed there gets neither
  // physics nor update.
  world.frame(0.02f, {.input = [&](World&) { o.destroy(); },
                      .draw = [&](World&) { aliveAtDraw = bool(Ref<SceneObject>(&o)); }});
  // A doomed object gets no more callbacks but is destroyed only at the end of the frame: it
  // is still there when drawn.
  EXPECT_TRUE(aliveAtDraw);
  EXPECT_THAT(j, ElementsAre("a:destroy"));
  EXPECT_TRUE(world.objects().empty());
}

TEST_F(CoreTest, DestroyTakesChildrenAndInvalidatesRefs) {
  SceneObject& parent = object("parent");
  SceneObject& child = object("child");
  child.transform().setParent(&parent.transform());
  auto& j = journal;
  child.addComponent<Recorder>(&j, "child");
  // Both Refs are taken while their targets live. Destroying the parent marks the child at once
  // and hides its component from findAll; the Refs are checked after the frame, when the targets
  // are gone.
  Ref<SceneObject> childRef(&child);
  Ref<Recorder> recRef(child.getComponent<Recorder>());

  parent.destroy();
  EXPECT_TRUE(child.isDestroyed());
  EXPECT_EQ(world.findAll<Recorder>().size(), 0u) << "a doomed component is no longer found";
  world.frame(0.02f);
  EXPECT_FALSE(childRef);
  EXPECT_FALSE(recRef);
  EXPECT_EQ(j.back(), "child:destroy");
}

TEST_F(CoreTest, DestroyingAComponentLeavesItsObject) {
  SceneObject& o = object();
  auto& j = journal;
  auto& a = o.addComponent<Recorder>(&j, "a");
  o.addComponent<Recorder>(&j, "b");
  frames(1);
  j.clear();
  world.destroy(a);
  // `a` is doomed but stays at index 0 of components() until the frame ends, so getComponent has
  // to pass over it and return `b` at index 1.
  EXPECT_EQ(o.getComponent<Recorder>(), o.components()[1].get());
  frames(1);
  EXPECT_THAT(j, ElementsAre("b:physics", "b:update", "a:destroy"));
  EXPECT_EQ(o.components().size(), 1u);
}

TEST_F(CoreTest, InactiveObjectsGetNoStepsUntilActivated) {
  auto& j = journal;
  SceneObject& parent = object("parent");
  SceneObject& child = object("child");
  child.transform().setParent(&parent.transform());
  // Switched off before the component is added, so create runs but enable does not. Enable comes
  // when the parent is active again, and start with the next frame.
  parent.setActive(false);
  child.addComponent<Recorder>(&j, "c");
  EXPECT_FALSE(child.activeInHierarchy());
  EXPECT_TRUE(child.activeSelf());
  frames(2);
  EXPECT_THAT(j, ElementsAre("c:create"));
  parent.setActive(true);
  frames(1);
  EXPECT_THAT(j, ElementsAre("c:create", "c:enable", "c:start", "c:physics", "c:update"));
}

TEST_F(CoreTest, MovingUnderAnInactiveParentDisablesAndMovingOutEnablesAgain) {
  auto& j = journal;
  SceneObject& off = object("off");
  SceneObject& mover = object("mover");
  SceneObject& below = object("below");
  SceneObject& ownOff = object("ownOff");
  below.transform().setParent(&mover.transform());
  ownOff.transform().setParent(&mover.transform());
  // ownOff has its own flag cleared, so the moves below change nothing for it and no "o" entry may
  // appear in the journal.
  ownOff.setActive(false);
  off.setActive(false);
  mover.addComponent<Recorder>(&j, "m");
  below.addComponent<Recorder>(&j, "b");
  ownOff.addComponent<Recorder>(&j, "o");
  j.clear();

  // The change is reported inside setParent, without waiting for a frame, and goes down the tree:
  // mover first, then below.
  mover.transform().setParent(&off.transform());
  EXPECT_FALSE(mover.activeInHierarchy());
  EXPECT_FALSE(below.activeInHierarchy());
  EXPECT_THAT(j, ElementsAre("m:disable", "b:disable"));
  frames(1);
  EXPECT_THAT(j, ElementsAre("m:disable", "b:disable"));

  j.clear();
  mover.transform().setParent(nullptr);
  EXPECT_TRUE(below.activeInHierarchy());
  EXPECT_FALSE(ownOff.activeInHierarchy()) << "its own flag still holds it off";
  EXPECT_THAT(j, ElementsAre("m:enable", "b:enable"));
}

TEST_F(CoreTest, FindAllFollowsCreationOrderAndSkipsInactive) {
  std::vector<Recorder*> made;
  for (int i = 0; i < 4; ++i)
    made.push_back(&object("o" + std::to_string(i)).addComponent<Recorder>());
  // Index 2 drops out of the plain look-up, which leaves 0, 1 and 3; passing true brings it back,
  // for 4 in all.
  made[2]->object().setActive(false);
  EXPECT_THAT(world.findAll<Recorder>(), ElementsAre(made[0], made[1], made[3]));
  EXPECT_EQ(world.findFirst<Recorder>(), made[0]);
  EXPECT_EQ(world.findAll<Recorder>(true).size(), 4u);

  made[1]->object().setTag("InitBlock");
  made[3]->object().setTag("InitBlock");
  auto tagged = world.findWithTag("InitBlock");
  ASSERT_EQ(tagged.size(), 2u);
  EXPECT_EQ(tagged[0], &made[1]->object());
  EXPECT_EQ(tagged[1], &made[3]->object());
}

// A routine holds on to the list once and reads it every step: it must follow every change
// without being asked again, in creation order, derived types included.
TEST_F(CoreTest, ComponentsOfFollowsComponentsAsTheyComeAndGo) {
  struct Special : Recorder {};
  struct Other : Component {};
  Recorder& first = object("first").addComponent<Recorder>();
  const std::vector<Recorder*>& list = world.componentsOf<Recorder>();
  EXPECT_THAT(list, ElementsAre(&first)) << "what was there before the list was asked for";

  object("other").addComponent<Other>();
  Special& special = object("special").addComponent<Special>();
  SceneObject& off = object("off");
  off.setActive(false);
  Recorder& inactive = off.addComponent<Recorder>();
  Recorder& last = object("last").addComponent<Recorder>();
  EXPECT_THAT(list, ElementsAre(&first, &special, &inactive, &last));
  EXPECT_THAT(world.componentsOf<Special>(), ElementsAre(&special));

  world.destroy(special);
  EXPECT_THAT(list, ElementsAre(&first, &inactive, &last)) << "gone when its end is asked for";
  EXPECT_TRUE(world.componentsOf<Special>().empty());
  first.object().destroy();
  frames(1);
  EXPECT_THAT(list, ElementsAre(&inactive, &last));
  EXPECT_THAT(world.findAll<Recorder>(), ElementsAre(&last));
  EXPECT_EQ(world.findFirst<Recorder>(), &last);

  last.object().keepAcrossLoads();
  world.loadSceneNow("next");
  EXPECT_THAT(list, ElementsAre(&last)) << "a load keeps only what was kept";
  Recorder& fresh = object("fresh").addComponent<Recorder>();
  EXPECT_THAT(list, ElementsAre(&last, &fresh));
}

TEST_F(CoreTest, ComponentAddedDuringAFrameStartsBeforeItsFirstStep) {
  auto& j = journal;
  struct Spawner : Component {
    std::vector<std::string>* j;
    void onUpdate() override {
      // The first frame has frameCount 1, so one Recorder is made, from inside the updates. Its
      // create and enable run at once; if the same frame also updated it, an extra update entry
      // would show.
      if (world().time().frameCount == 1) object().addComponent<Recorder>(j, "late");
    }
  };
  auto& s = object().addComponent<Spawner>();
  // Must be set before the first frame, because onUpdate passes this pointer on to the new
  // Recorder.
  s.j = &j;
  frames(2);
  // Added during frame 1's updates: its first steps come in frame 2, start before them.
  EXPECT_THAT(
      j, ElementsAre("late:create", "late:enable", "late:start", "late:physics", "late:update"));
}

// The waiting list is looked through only after something that may let one start: each way
// out of waiting must count as such.
TEST_F(CoreTest, AWaitingComponentStartsAfterWhateverHeldItBackLetsGo) {
  struct Case {
    const char* name;
    std::function<void(SceneObject&waiting, Recorder&r)> hold, release;
  };
  const Case cases[] = {
      {"its object made active", [](SceneObject& o, Recorder&) { o.setActive(false); },
       [](SceneObject& o, Recorder&) { o.setActive(true); }},
      {"it is enabled", [](SceneObject&, Recorder& r) { r.setEnabled(false); },
       [](SceneObject&, Recorder& r) { r.setEnabled(true); }},
      {"it leaves an inactive parent",
       [](SceneObject& o, Recorder&) {
         SceneObject& parent = o.world().createObject("parent");
         parent.setActive(false);
         o.transform().setParent(&parent.transform());
       },
       [](SceneObject& o, Recorder&) { o.transform().setParent(nullptr); }},
  };
  struct Releaser : Component {
    std::function<void()> release;
    int updates = 0;
    void onUpdate() override {
      if (++updates == 2) release();  // in the second frame's updates, after its steps
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    journal.clear();
    SceneObject& o = object("waiting");
    Recorder& r = o.addComponent<Recorder>(&journal, "w");
    c.hold(o, r);
    object("releaser").addComponent<Releaser>().release = [&] { c.release(o, r); };
    frames(2);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "w:start"), 0);
    frames(1);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "w:start"), 1);
  }
}

TEST_F(CoreTest, ExceptionInACallbackIsLoggedAndTheFrameGoesOn) {
  struct Throws : Component {
    void onUpdate() override { throw std::runtime_error("boom"); }
  };
  auto& j = journal;
  object("bad").addComponent<Throws>();
  object("good").addComponent<Recorder>(&j, "good");
  frames(2);
  // One error for each of the two frames: a component that throws is kept and called again, and
  // each failure is logged.
  EXPECT_EQ(log::errorCount(), 2);
  EXPECT_THAT(log::lines().back().text, ::testing::HasSubstr("boom"));
  EXPECT_EQ(std::count(j.begin(), j.end(), "good:update"), 2);
}

// A Ref that was never set, or whose target is gone, throws in every build rather than
// handing out a dangling pointer; get() and the bool test stay quiet.
TEST_F(CoreTest, AnEmptyOrDeadRefThrowsNamingItsType) {
  Ref<Recorder> empty;
  SceneObject& o = object("target");
  Ref<Recorder> dead(&o.addComponent<Recorder>());
  Ref<Recorder> live(&object("other").addComponent<Recorder>());
  o.destroy();
  // destroy() alone leaves the target in place; it goes when this frame ends, and then the Ref is
  // dead.
  frames(1);
  struct Case {
    const char* name;
    Ref<Recorder>* ref;
    const char* says;  // nullptr: no throw
  } cases[] = {
      {"never set", &empty, "never set"},
      {"destroyed", &dead, "after its target was destroyed"},
      {"alive", &live, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(bool(*c.ref), c.says == nullptr);
    EXPECT_EQ(c.ref->get() != nullptr, c.says == nullptr);
    for (bool star : {false, true}) {
      try {
        // The first star reads the Ref through the case's pointer and the second is Ref's own
        // operator*. Both ways of reaching the target are tried, and each must give the same
        // pointer as get() or throw.
        Recorder* r = star ? &**c.ref : c.ref->operator->();
        EXPECT_EQ(c.says, nullptr) << "no throw";
        EXPECT_EQ(r, c.ref->get());
      } catch (const MissingRef& e) {
        // Ends the test if the live Ref throws, before HasSubstr is given a null text.
        ASSERT_NE(c.says, nullptr) << e.what();
        EXPECT_THAT(e.what(), ::testing::HasSubstr(c.says));
        EXPECT_THAT(e.what(), ::testing::HasSubstr("Recorder"));
      }
    }
  }
}

// The guard around callbacks turns a dead Ref into one logged line naming the component, and
// the rest of the frame, and the next frames, go on.
TEST_F(CoreTest, ACallbackThroughADeadRefIsLoggedWithItsComponentAndTheGameGoesOn) {
  struct Follower : Component {
    Ref<SceneObject> target;
    int updates = 0;
    void onUpdate() override {
      // Counted before the Ref is used, so a call that then throws still shows in the count.
      ++updates;
      target->transform().setPosition({1, 2, 3});
    }
  };
  SceneObject& target = object("target");
  auto& follower = object("follower").addComponent<Follower>();
  follower.target = &target;
  auto& j = journal;
  object("after").addComponent<Recorder>(&j, "after");
  frames(1);
  EXPECT_EQ(log::errorCount(), 0);
  target.destroy();
  frames(1);
  EXPECT_EQ(log::errorCount(), 0) << "a doomed object lasts to the end of its frame";
  // Frames 1 and 2 succeed, frames 3 and 4 throw: two errors in the log, but four updates for both
  // components.
  frames(2);
  EXPECT_EQ(follower.updates, 4) << "still updated after the failing frames";
  EXPECT_EQ(std::count(j.begin(), j.end(), "after:update"), 4);
  ASSERT_EQ(log::errorCount(), 2);
  EXPECT_THAT(log::lines().back().text, ::testing::HasSubstr("onUpdate of "));
  EXPECT_THAT(log::lines().back().text, ::testing::HasSubstr("Follower on 'follower'"));
  EXPECT_THAT(log::lines().back().text,
              ::testing::HasSubstr("Ref<hh::SceneObject> used after its target was destroyed"));
}

// Overrides that call the base versions keep their per-frame and per-step work, however the
// component was made and however deep the override sits; a type that overrides nothing is
// skipped without changing what anyone sees.
struct CallsBase : Component {
  int updates = 0, steps = 0;
  void onUpdate() override {
    // Calling the base must not be taken as a sign that the type has no work. If it ended the
    // calls, the count would stay at 1 instead of reaching 3.
    Component::onUpdate();
    ++updates;
  }
  void onPhysicsStep() override {
    Component::onPhysicsStep();
    ++steps;
  }
};
struct InheritsOverride : CallsBase {};
// Code outside the class cannot name its private onUpdate, so the detection asserted below has to
// work without that access.
class PrivateOverride : public Component {
 public:
  int updates = 0, steps = 0;

 private:
  void onUpdate() override { ++updates; }
  void onPhysicsStep() override { ++steps; }
};
static_assert(detail::overridesUpdate<CallsBase>() && detail::overridesPhysicsStep<CallsBase>());
// InheritsOverride declares no onUpdate itself; the one it gets from CallsBase has to count, or
// its components would be skipped.
static_assert(detail::overridesUpdate<InheritsOverride>());
static_assert(detail::overridesUpdate<PrivateOverride>() &&
              detail::overridesPhysicsStep<PrivateOverride>());
static_assert(!detail::overridesUpdate<Component>() && !detail::overridesPhysicsStep<Component>());
struct NoWork : Component {};
static_assert(!detail::overridesUpdate<NoWork>() && !detail::overridesPhysicsStep<NoWork>());

TEST_F(CoreTest, ABaseCallingOverrideKeepsBeingCalled) {
  // The first cast also matches InheritsOverride. The second result is used without a null check,
  // so a case that makes some other type needs a branch of its own here.
  auto counts = [](Component& c) -> std::pair<int, int> {
    if (auto* b = dynamic_cast<CallsBase*>(&c)) return {b->updates, b->steps};
    auto* p = dynamic_cast<PrivateOverride*>(&c);
    return {p->updates, p->steps};
  };
  struct Case {
    const char* name;
    std::function<Component&(SceneObject&)> make;
  } cases[] = {
      {"addComponent", [](SceneObject& o) -> Component& { return o.addComponent<CallsBase>(); }},
      {"inherited override",
       [](SceneObject& o) -> Component& { return o.addComponent<InheritsOverride>(); }},
      {"private override",
       [](SceneObject& o) -> Component& { return o.addComponent<PrivateOverride>(); }},
      {"attach",
       [](SceneObject& o) -> Component& {
         // attach takes over the unique_ptr and returns a reference to the component. Unlike with
         // addComponent, the create step is then asked for separately.
         Component& c = o.attach(std::make_unique<CallsBase>());
         o.createComponent(c);
         return c;
       }},
      {"the asset registry",
       [](SceneObject& o) -> Component& {
         // The registry is one shared instance, so the type goes in under a name particular to
         // this test. It is added just before find(), whose result is dereferenced unchecked.
         ComponentRegistry::instance().add<InheritsOverride>("CoreTestInheritsOverride");
         Component& c =
             o.attach(ComponentRegistry::instance().find("CoreTestInheritsOverride")->make());
         o.createComponent(c);
         return c;
       }},
      {"attach as its base type",
       [](SceneObject& o) -> Component& {
         // The pointer's static type is plain Component, so a template argument cannot reveal the
         // override here; the component must still get its updates and steps.
         Component& c = o.attach(std::unique_ptr<Component>(std::make_unique<InheritsOverride>()));
         o.createComponent(c);
         return c;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new world for each case starts with no objects and no time passed, so three frames of 0.02
    // seconds give three updates and three steps.
    World w;
    Component& comp = c.make(w.createObject());
    for (int i = 0; i < 3; ++i) w.frame(0.02f);
    EXPECT_EQ(counts(comp), std::make_pair(3, 3));
  }
}

TEST_F(CoreTest, AReportFieldThatThrowsIsLoggedAndTheOthersStillReport) {
  struct Fields : Component {
    bool fail = false;
    std::string key;
    void addReportFields(ReportFields& f) const override {
      if (fail) throw std::runtime_error("store unreadable");
      f.setInt(key, 7);
    }
  };
  // Good components are made on both sides of the failing one, so two fields in the result show
  // that the report neither stops at the failure nor loses what it had gathered.
  object("a").addComponent<Fields>().key = "before";
  object("bad").addComponent<Fields>().fail = true;
  object("b").addComponent<Fields>().key = "after";
  ReportFields r = world.report();
  EXPECT_EQ(r.fields().size(), 2u);
  EXPECT_EQ(log::errorCount(), 1);
  EXPECT_THAT(log::lines().back().text, ::testing::HasSubstr("store unreadable"));
}

TEST_F(CoreTest, TransformComposesParentPoseAndKeepsWorldPoseOnReparent) {
  SceneObject& p = object("p");
  SceneObject& c = object("c");
  p.transform().setPosition({1, 2, 3});
  p.transform().setEulerAngles({0, 90, 0});
  // Passing false leaves the local pose as it is, so the child follows the parent: (1, 2, 3) plus
  // the turned offset (1, 0, 0) makes (2, 2, 3).
  c.transform().setParent(&p.transform(), false);
  c.transform().setLocalPosition({0, 0, 1});
  Vec3 w = c.transform().position();
  EXPECT_NEAR(w.x, 2, 1e-5);  // local +z turned 90 degrees about y is world +x
  EXPECT_NEAR(w.y, 2, 1e-5);
  EXPECT_NEAR(w.z, 3, 1e-5);

  // Passing true keeps the world pose instead, so the child stays at x = 2 and holds the yaw of 90
  // that it had from the parent.
  c.transform().setParent(nullptr, true);
  EXPECT_NEAR(c.transform().position().x, 2, 1e-5);
  EXPECT_NEAR(c.transform().eulerAngles().y, 90, 1e-3);
}

// What the physics skips a resting body by: any change to a pose, or to one above it, moves
// the stamp forward; reading moves nothing.
TEST_F(CoreTest, APoseChangeAnywhereAboveMovesTheChangeStampForward) {
  SceneObject& parent = object("parent");
  SceneObject& child = object("child");
  child.transform().setParent(&parent.transform());
  Transform& t = child.transform();
  const std::function<void()> changes[] = {
      [&] {
        t.setLocalPosition({1, 0, 0});
      },
      [&] { t.setLocalRotation(Quat::euler(0, 0, 5)); },
      [&] {
        t.setLocalScale({2, 2, 2});
      },
      [&] {
        t.setLocalEulerAngles({0, 10, 0});
      },
      [&] {
        t.setPosition({0, 1, 0});
      },
      [&] { t.setRotation(Quat::euler(5, 0, 0)); },
      [&] {
        parent.transform().setLocalPosition({0, 0, 3});
      },
      [&] { parent.transform().setLocalRotation(Quat::euler(0, 0, 30)); },
      [&] { t.setParent(nullptr); },
      [&] { t.setParent(&parent.transform()); }};
  for (const auto& change : changes) {
    const uint64_t before = t.changedAt();
    (void)t.position();
    (void)t.rotation();
    EXPECT_EQ(t.changedAt(), before) << "a read is no change";
    change();
    EXPECT_GT(t.changedAt(), before);
  }
}

TEST(MathTest, EulerAnglesRoundTrip) {
  const Vec3 cases[] = {{0, 0, 0}, {10, 20, 30}, {0, 0, 285}, {80, 45, 1}, {350, 181, 90}};
  for (Vec3 e : cases) {
    Quat q = Quat::euler(e);
    Quat back = Quat::euler(q.eulerAngles());
    Vec3 probe{0.3f, -0.5f, 0.8f};
    // Compares what the rotations do to a point, not the angles: 285 and -75 degrees are the same
    // turn, so the angles that come back may differ from those put in.
    Vec3 a = q * probe, b = back * probe;
    EXPECT_NEAR(a.x, b.x, 1e-4) << e.x << "," << e.y << "," << e.z;
    EXPECT_NEAR(a.y, b.y, 1e-4);
    EXPECT_NEAR(a.z, b.z, 1e-4);
  }
  // z is applied first: a roll of 90 then a yaw of 90 takes +x to +y, then leaves it there.
  Vec3 v = Quat::euler({0, 90, 90}) * Vec3{1, 0, 0};
  // In the other order the yaw would take +x to -z and the roll would leave it there, so y would
  // be 0.
  EXPECT_NEAR(v.y, 1, 1e-5);
}

TEST(LayerTest, NumbersMapToBits) {
  EXPECT_EQ(layers::bit(9), 1u << 9);
  EXPECT_EQ(layers::bit(-1), 0u);
  EXPECT_EQ(layers::bit(32), 0u);
}

}  // namespace
}  // namespace hh::test
