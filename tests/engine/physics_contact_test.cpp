// Contact events: trigger and collision enter/exit, their order and timing, the Contact
// record, destruction while touching, and the layer collision matrix.
#include <gtest/gtest.h>

#include "engine/support/physics_fixture.h"

namespace hh::test {
namespace {

using ContactTest = PhysicsTest;

// A sphere on a kinematic body slides 0.1 m per step along x through two boxes that overlap:
// A spans x -1.5..0.5 and B -0.5..1.5. The sphere (radius 0.25) starts at x = -3.
struct Sweep {
  const char* name;
  bool sphereTrigger;
  bool boxesTrigger;
};

// Each case runs the one sweep below with a different choice of which side is a trigger, and all
// cases must give the same timeline.
class TriggerSweep : public PhysicsTest, public ::testing::WithParamInterface<Sweep> {};

// At step k the sphere is at x = -3 + 0.1k. It meets A while its centre is within 1 + 0.25 of x =
// -0.5. That begins between k = 12 (x = -1.8) and k = 13 (x = -1.7), and ends between k = 37 (0.7)
// and k = 38 (0.8). The limits fall halfway between two steps, so float rounding cannot shift an
// event to a neighbouring step.
TEST_P(TriggerSweep, EntersAndExitsOnceEachInOrderInTheStepsTheOverlapChanges) {
  std::vector<std::string> journal;
  SceneObject& a = staticBox({-0.5f, 0, 0}, {2, 1, 1}, "A");
  SceneObject& b = staticBox({0.5f, 0, 0}, {2, 1, 1}, "B");
  a.getComponent<BoxCollider>()->setTrigger(GetParam().boxesTrigger);
  b.getComponent<BoxCollider>()->setTrigger(GetParam().boxesTrigger);
  RigidBody& probe = dynamicSphere({-3, 0, 0}, 0.25f, 1, "S");
  // Kinematic, so gravity and contacts leave it alone and only setPosition below moves it.
  probe.setKinematic(true);
  probe.object().getComponent<SphereCollider>()->setTrigger(GetParam().sphereTrigger);
  probe.object().addComponent<ContactLog>(&journal, "S");
  // B gets no log, so its own events are not recorded: the list below has six entries, four about
  // A and two about B.
  a.addComponent<ContactLog>(&journal, "A");
  std::vector<std::pair<int, std::string>> timeline;
  for (int k = 0; k <= 60; ++k) {
    probe.setPosition({-3 + 0.1f * static_cast<float>(k), 0, 0});
    // Entries from this index on were added by the step that follows, and are tagged with its k.
    size_t before = journal.size();
    steps(1);
    for (size_t i = before; i < journal.size(); ++i) timeline.emplace_back(k, journal[i]);
  }
  // Overlap with A: x in (-1.75, 0.75), steps 13..37; with B: (-0.75, 1.75), steps 23..47.
  std::vector<std::pair<int, std::string>> expected{
      {13, "A:triggerEnter:S"}, {13, "S:triggerEnter:A"}, {23, "S:triggerEnter:B"},
      {38, "A:triggerExit:S"},  {38, "S:triggerExit:A"},  {48, "S:triggerExit:B"}};
  // Comparing the whole list also rules out repeated enters while the sphere stays inside, and any
  // mix-up in steps 23..37, when it is inside both boxes.
  EXPECT_EQ(timeline, expected);
}

// These are the pairings with at least one trigger; solid against solid is the next test. The
// names become part of the test names, where gtest accepts only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Sides, TriggerSweep,
                         ::testing::Values(Sweep{"trigger_through_triggers", true, true},
                                           Sweep{"solid_through_triggers", false, true},
                                           Sweep{"trigger_through_solids", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The sphere overlaps the box for x in (-1.25, 1.25), steps 18..42, so an empty journal means the
// pair stays silent, not that the two never met.
TEST_F(ContactTest, KinematicSolidThroughStaticSolidsTouchesNothing) {
  std::vector<std::string> journal;
  staticBox({0, 0, 0}, {2, 1, 1}, "A");
  RigidBody& probe = dynamicSphere({-3, 0, 0}, 0.25f, 1, "S");
  probe.setKinematic(true);
  probe.object().addComponent<ContactLog>(&journal, "S");
  for (int k = 0; k <= 60; ++k) {
    probe.setPosition({-3 + 0.1f * static_cast<float>(k), 0, 0});
    steps(1);
  }
  EXPECT_TRUE(journal.empty());
}

// The ground's top is at y = 0 and the ball's lowest point starts at 0.5, so each test lets the
// ball fall and settle before it looks at the contact.
class Landing : public PhysicsTest {
 protected:
  void SetUp() override {
    // Created before the ball, which is what puts the Ground entry first in the pairs expected
    // below.
    ground = &staticBox({0, -0.5f, 0}, {10, 1, 10}, "Ground");
    ball = &dynamicSphere({0, 1, 0}, 0.5f, 2, "Ball");
    ballLog = &ball->object().addComponent<ContactLog>(&journal, "Ball");
    groundLog = &ground->addComponent<ContactLog>(&journal, "Ground");
  }
  SceneObject* ground = nullptr;
  RigidBody* ball = nullptr;
  ContactLog *ballLog = nullptr, *groundLog = nullptr;
  std::vector<std::string> journal;
};

TEST_F(Landing, ABallThatComesToRestEntersOnceWithAContactOnEachSide) {
  // Long enough to land and then lie still for a while: an enter repeated in each step, or an exit
  // while at rest, would add entries.
  steps(200);
  // The side that joined first hears it first.
  EXPECT_EQ(journal,
            (std::vector<std::string>{"Ground:collisionEnter:Ball", "Ball:collisionEnter:Ground"}));
  const Contact& mine = ballLog->lastEnter;
  EXPECT_EQ(mine.other, ground);
  EXPECT_EQ(mine.otherCollider, ground->getComponent<BoxCollider>());
  // The ground has a collider but no RigidBody.
  EXPECT_EQ(mine.otherBody, nullptr);
  EXPECT_EQ(mine.thisCollider, ball->object().getComponent<SphereCollider>());
  // Must stop the test here, since points[0] is read next.
  ASSERT_FALSE(mine.points.empty());
  EXPECT_NEAR(mine.points[0].y, 0, 0.05f);
  EXPECT_NEAR(mine.normal.y, 1, 1e-3f);  // from the ground towards the ball
  // The same contact seen from the ground: normal and relative velocity are reversed, and this
  // time the other side has a body.
  const Contact& theirs = groundLog->lastEnter;
  EXPECT_EQ(theirs.otherBody, ball);
  EXPECT_NEAR(theirs.normal.y, -1, 1e-3f);
  EXPECT_EQ(theirs.relativeVelocity, -mine.relativeVelocity);
}

TEST_F(Landing, LiftedOffTheGroundItExitsInTheNextStep) {
  steps(100);
  // Drops the enters from the landing, so that only what follows is compared.
  journal.clear();
  // The ball's lowest point is now at y = 2.5, far too high to fall back within the one step.
  ball->setPosition({0, 3, 0});
  steps(1);
  EXPECT_EQ(journal,
            (std::vector<std::string>{"Ground:collisionExit:Ball", "Ball:collisionExit:Ground"}));
}

TEST_F(Landing, DestroyedWhileTouchingEndsTheContactForTheSurvivorOnly) {
  steps(100);
  journal.clear();
  ball->object().destroy();
  // Read before any step or frame runs, so the exit has to be delivered inside destroy() itself.
  EXPECT_EQ(journal, (std::vector<std::string>{"Ground:collisionExit:Ball"}));
  // Gives the object's removal time to finish; it must not report the exit a second time.
  frames(3);
  EXPECT_EQ(journal.size(), 1u);
  EXPECT_EQ(physics->bodyCount(), 0u);
}

// The journal is not cleared between the two halves, so the last list holds the exit from
// setActive(false) followed by both new enters. The ball's own log never records an exit, as its
// object was the one switched off.
TEST_F(Landing, DeactivatedWhileTouchingEndsAndReactivatedBeginsAgain) {
  steps(100);
  journal.clear();
  ball->object().setActive(false);
  EXPECT_EQ(journal, (std::vector<std::string>{"Ground:collisionExit:Ball"}));
  EXPECT_EQ(physics->bodyCount(), 0u);
  ball->object().setActive(true);
  steps(5);
  EXPECT_EQ(journal,
            (std::vector<std::string>{"Ground:collisionExit:Ball", "Ground:collisionEnter:Ball",
                                      "Ball:collisionEnter:Ground"}));
}

// A callback that destroys what it touched: the rest of that step's events skip the dead
// side, and nothing reaches it afterwards.
class Destroyer : public Component {
 public:
  void onTriggerEnter(Collider& other) override { other.object().destroy(); }
};

TEST_F(ContactTest, ATriggerCallbackMayDestroyTheOtherSide) {
  std::vector<std::string> journal;
  SceneObject& zone = staticBox({0, 0, 0}, {2, 2, 2}, "Zone");
  zone.getComponent<BoxCollider>()->setTrigger(true);
  // Added ahead of the log, yet the journal must still show the enter before the exit that this
  // component's destroy causes.
  zone.addComponent<Destroyer>();
  zone.addComponent<ContactLog>(&journal, "Zone");
  RigidBody& ball = dynamicSphere({0, 0, 0}, 0.25f, 1, "Ball");
  // Keeps the ball at the zone's centre, so the two overlap in the very first step.
  ball.setKinematic(true);
  ball.object().addComponent<ContactLog>(&journal, "Ball");
  steps(1);
  // The zone heard the enter and the exit that its destroy caused; the ball heard nothing.
  EXPECT_EQ(journal, (std::vector<std::string>{"Zone:triggerEnter:Ball", "Zone:triggerExit:Ball"}));
  frames(3);
  EXPECT_EQ(journal.size(), 2u);
}

// The foot's underside is 0.6 below the body's centre and the body's own sphere reaches down only
// 0.1, so only the foot touches the ground. The event goes first to the object with the collider,
// then to the object with the RigidBody.
TEST_F(ContactTest, EventsGoToTheBodysObjectToo) {
  std::vector<std::string> journal;
  staticBox({0, -0.5f, 0}, {10, 1, 10}, "Ground");
  RigidBody& rb = dynamicSphere({0, 2, 0}, 0.1f, 1, "Body");
  SceneObject& foot = object("Foot");
  foot.transform().setParent(&rb.object().transform(), false);
  foot.transform().setLocalPosition({0, -0.5f, 0});
  foot.addComponent<BoxCollider>().setSize({1, 0.2f, 1});
  rb.object().addComponent<ContactLog>(&journal, "Body");
  foot.addComponent<ContactLog>(&journal, "Foot");
  steps(120);
  EXPECT_EQ(journal,
            (std::vector<std::string>{"Foot:collisionEnter:Ground", "Body:collisionEnter:Ground"}));
}

TEST_F(ContactTest, LayerMatrixDecidesWhatCollides) {
  constexpr int kFloorLayer = 12, kGhostLayer = 11, kSolidLayer = 10;
  physics->setLayerCollision(kGhostLayer, kFloorLayer, false);
  // Asked with the layers the other way round from the call above: a pair has one setting,
  // whatever the order.
  EXPECT_FALSE(physics->layerCollision(kFloorLayer, kGhostLayer));
  EXPECT_TRUE(physics->layerCollision(kSolidLayer, kFloorLayer));
  EXPECT_EQ(physics->collisionMask(kGhostLayer) & layers::bit(kFloorLayer), 0u);
  staticBox({0, -0.5f, 0}, {10, 1, 10}, "Floor").setLayer(kFloorLayer);
  // Both balls start at the same height above the 10 m wide floor, so only their layers can make
  // them end differently.
  RigidBody& solid = dynamicSphere({-2, 1, 0}, 0.5f, 1, "Solid");
  solid.object().setLayer(kSolidLayer);
  RigidBody& ghost = dynamicSphere({2, 1, 0}, 0.5f, 1, "Ghost");
  ghost.object().setLayer(kGhostLayer);
  steps(100);
  EXPECT_NEAR(solid.position().y, 0.5f, 0.02f);
  EXPECT_LT(ghost.position().y, -5);
  // Turned back on during play, it takes effect for what comes next.
  physics->setLayerCollision(kGhostLayer, kFloorLayer, true);
  // The ghost is far below the floor and falling fast, so position and velocity are both reset to
  // repeat the first drop.
  ghost.setPosition({2, 1, 0});
  ghost.setVelocity({});
  steps(100);
  EXPECT_NEAR(ghost.position().y, 0.5f, 0.02f);
}

TEST_F(ContactTest, ChangingAnObjectsLayerTakesEffectAtTheNextStep) {
  constexpr int kFloorLayer = 12, kGhostLayer = 11;
  physics->setLayerCollision(kGhostLayer, kFloorLayer, false);
  staticBox({0, -0.5f, 0}, {10, 1, 10}, "Floor").setLayer(kFloorLayer);
  RigidBody& ball = dynamicSphere({0, 1, 0}, 0.5f, 1, "Ball");
  steps(60);
  // The ball must be lying on the floor first, or the fall below would not show that the layer
  // change ended a contact already held.
  ASSERT_NEAR(ball.position().y, 0.5f, 0.02f);
  ball.object().setLayer(kGhostLayer);
  steps(60);
  EXPECT_LT(ball.position().y, -1);
}

}  // namespace
}  // namespace hh::test
