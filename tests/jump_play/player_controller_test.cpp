// The jump mode's climber (PlayerController) and the relay of its hands' contacts. In this file:
//   expectNear, touching, receiverOf    helpers: vectors compared, a contact, a hand's relay
//   CollisionReceiverTest               the relay: four events in subscription order; unsubscribing
//   PlayerTest: KeepsEveryBody*         bodies kept in their plane until death
//     AHandCatches* .. OnlyTheFirst*    what a hand catches, from when, and only the first touch
//     AJumpPushes* .. AJumpOfStrength*  a jump's push and lift, a jump replaced, letting go
//     DeathBefore* .. BeforeTheFirst*   death mid-jump, the report, the state before a jump
//     AHandThrownIntoARock*             a catch made through the physics
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jump_fixture.h"

namespace handhold::test {
namespace {

using hh::Vec3;

// Compares axis by axis, so tol bounds each component and not the length of the difference.
void expectNear(Vec3 got, Vec3 want, float tol, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, tol) << what;
  EXPECT_NEAR(got.y, want.y, tol) << what;
  EXPECT_NEAR(got.z, want.z, tol) << what;
}

// Builds a contact by hand, with nothing but the other object filled in, so a test can report a
// touch at an exact moment without running physics. It holds a pointer, so the object must outlive
// it.
hh::Contact touching(hh::SceneObject& other) {
  hh::Contact c;
  c.other = &other;
  return c;
}

// The fixture's bodies carry no CollisionReceiver; it is there once the player's set-up has run,
// so a test must run a frame before calling this.
CollisionReceiver& receiverOf(hh::RigidBody* hand) {
  auto* r = hand->object().getComponent<CollisionReceiver>();
  EXPECT_NE(r, nullptr);
  return *r;
}

// ---- the contact relay ---------------------------------------------------------------------

class CollisionReceiverTest : public JumpWorld {};

TEST_F(CollisionReceiverTest, RelaysTheFourPhysicsEventsInSubscriptionOrderWithItselfFirst) {
  gravity = true;
  hh::SceneObject& floor = world.createObject("Floor");
  floor.addComponent<hh::BoxCollider>().setSize({4, 0.2f, 4});
  hh::SceneObject& zone = world.createObject("Zone");
  zone.transform().setPosition({5, 0, 0});
  zone.addComponent<hh::BoxCollider>().setTrigger(true);

  hh::SceneObject& ball = world.createObject("Ball");
  // The ball's underside is at 0.15 and the floor's top at 0.1, so it lands within a few steps.
  ball.transform().setPosition({0, 0.4f, 0});
  ball.addComponent<hh::SphereCollider>().setRadius(0.25f);
  auto& rb = ball.addComponent<hh::RigidBody>();
  auto& receiver = ball.addComponent<CollisionReceiver>();

  std::vector<std::string> log;
  // Subscribers below capture this lambda by value, but its copies still refer to the same log and
  // receiver, which live until the test ends.
  auto note = [&](const char* who, const char* what, CollisionReceiver& self,
                  const std::string& other) {
    EXPECT_EQ(&self, &receiver);
    log.push_back(std::string(who) + ":" + what + ":" + other);
  };
  for (const char* who : {"first", "second"}) {
    receiver.onCollisionEnterAction.subscribe([=](CollisionReceiver& r, const hh::Contact& c) {
      note(who, "enter", r, c.other->name());
    });
    receiver.onCollisionExitAction.subscribe(
        [=](CollisionReceiver& r, const hh::Contact& c) { note(who, "exit", r, c.other->name()); });
    receiver.onTriggerEnterAction.subscribe([=](CollisionReceiver& r, hh::Collider& c) {
      note(who, "triggerEnter", r, c.object().name());
    });
    receiver.onTriggerExitAction.subscribe([=](CollisionReceiver& r, hh::Collider& c) {
      note(who, "triggerExit", r, c.object().name());
    });
  }

  steps(30);  // falls onto the floor and rests there
  // One move causes two events: the ball leaves the floor, which ends at x 2, and lands inside the
  // trigger zone at x 5.
  rb.setPosition({5, 0, 0});
  rb.setVelocity({});
  steps(2);
  rb.setPosition({5, 5, 0});
  steps(2);
  // The exact list also shows that resting on the floor for many steps adds no second enter.
  EXPECT_EQ(log, (std::vector<std::string>{"first:enter:Floor", "second:enter:Floor",
                                           "first:exit:Floor", "second:exit:Floor",
                                           "first:triggerEnter:Zone", "second:triggerEnter:Zone",
                                           "first:triggerExit:Zone", "second:triggerExit:Zone"}));
}

TEST_F(CollisionReceiverTest, AnUnsubscribedHandlerIsNoLongerCalledAndTheOthersStay) {
  hh::SceneObject& o = world.createObject("Hand");
  auto& receiver = o.addComponent<CollisionReceiver>();
  std::vector<int> calls;
  int a = receiver.onCollisionEnterAction.subscribe(
      [&](CollisionReceiver&, const hh::Contact&) { calls.push_back(1); });
  receiver.onCollisionEnterAction.subscribe(
      [&](CollisionReceiver&, const hh::Contact&) { calls.push_back(2); });
  // A handler that drops itself while the event runs does not upset the others.
  int c = 0;
  // c is captured by reference because the id is known only when subscribe returns, after the
  // lambda has been made.
  c = receiver.onCollisionEnterAction.subscribe([&](CollisionReceiver& r, const hh::Contact&) {
    calls.push_back(3);
    r.onCollisionEnterAction.unsubscribe(c);
  });
  hh::Contact contact = touching(o);
  // Called directly, as physics would. The first call runs 1, 2 and 3; then 3 has removed itself
  // and 1 is unsubscribed, so the second call runs just 2.
  receiver.onCollisionEnter(contact);
  receiver.onCollisionEnterAction.unsubscribe(a);
  receiver.onCollisionEnter(contact);
  EXPECT_EQ(calls, (std::vector<int>{1, 2, 3, 2}));
}

// ---- the climber ---------------------------------------------------------------------------

class PlayerTest : public JumpWorld {};

TEST_F(PlayerTest, KeepsEveryBodyInItsPlaneWithoutTouchingItsVelocityUntilDeath) {
  makeClimber();
  steps(1);  // set-up
  EXPECT_EQ(player->fixedZPosRoutineList.size(), 3u);
  // At 1.5 in depth a free body would drift 1.5 * 10 * 0.02 = 0.3 in the ten steps below, far
  // beyond the tolerance.
  for (auto* rb : {center, right, left}) rb->setVelocity({0.5f, 0, 1.5f});
  const float zs[] = {center->position().z, right->position().z, left->position().z};
  steps(10);
  int i = 0;
  for (auto* rb : {center, right, left}) {
    EXPECT_FLOAT_EQ(rb->position().z, zs[i++]) << rb->object().name();
    // Sideways motion goes on: 0.5 * 10 * 0.02 = 0.1 from each body's start.
    EXPECT_NEAR(rb->position().x,
                (rb == center  ? 0.0f
                 : rb == right ? 0.4f
                               : -0.4f) +
                    0.5f * 10 * kStep,
                1e-3f);
    EXPECT_NEAR(rb->velocity().z, 1.5f, 1e-4f) << "the velocity is left alone";
  }
  player->die();
  EXPECT_TRUE(player->fixedZPosRoutineList.empty());
  steps(10);
  // With the hold gone, the depth velocity that was kept all along now carries the body the full
  // 0.3.
  EXPECT_NEAR(center->position().z, zs[0] + 1.5f * 10 * kStep, 1e-3f)
      << "dead bodies move in depth";
  player->die();  // a second death changes nothing more
  EXPECT_TRUE(player->fixedZPosRoutineList.empty());
}

TEST_F(PlayerTest, AHandCatchesOnlyAnObjectThatItselfCarriesARock) {
  makeClimber();
  hh::SceneObject& marked = rockAt({3, 3, 0});
  hh::SceneObject& plain = rockAt({3, 5, 0}, false, "Plain");
  hh::SceneObject& parent = rockAt({3, 7, 0}, true, "RockParent");
  hh::SceneObject& childOfRock = rockAt({0, 0.5f, 0}, false, "ChildOfRock");
  childOfRock.transform().setParent(&parent.transform(), false);
  hh::SceneObject& parentOfRock = rockAt({-3, 7, 0}, false, "ParentOfRock");
  hh::SceneObject& child = rockAt({0, 0.5f, 0}, true, "RockChild");
  child.transform().setParent(&parentOfRock.transform(), false);
  steps(1);

  // The catching case comes last, since a catch pins the hand and would spoil the cases after it.
  struct Case {
    hh::SceneObject* hit;
    bool catches;
  } cases[] = {{&plain, false}, {&childOfRock, false}, {&parentOfRock, false}, {&marked, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hit->name());
    // Switched on by hand; in play it takes a jump and a unit of travel.
    player->canHandCatch = true;
    player->onHandCollisionEnter(receiverOf(right), touching(*c.hit));
    EXPECT_EQ(player->fixedHandRoutine.running(), c.catches);
    EXPECT_EQ(right->isKinematic(), c.catches);
    // A catch uses the flag up, while a touch that is no catch leaves it on for the next one.
    EXPECT_EQ(player->canHandCatch, !c.catches);
  }
  EXPECT_EQ(player->handRB.get(), right);
}

TEST_F(PlayerTest, CatchingComesOnOnlyOnceTheCentreHasTravelledOneUnitFromTheJump) {
  makeClimber();
  hh::SceneObject& rock = rockAt({3, 3, 0});
  frame({}, false);
  const Vec3 start = center->position();
  player->jump(0, 0);  // no push: the centre moves only where the test puts it

  // The limit is inclusive: exactly 1.0 turns catching on.
  struct Step {
    float travelled;
    bool catching;
  } table[] = {{0, false}, {0.5f, false}, {0.99f, false}, {1.0f, true}};
  for (const Step& s : table) {
    // Moved downwards: what counts is the distance from the jump's start, so falling arms a catch
    // as well as rising does.
    center->setPosition(start + Vec3{0, -s.travelled, 0});
    frame({}, false);
    EXPECT_EQ(player->canHandCatch, s.catching) << "after " << s.travelled;
    if (!s.catching) {
      player->onHandCollisionEnter(receiverOf(left), touching(rock));
      EXPECT_FALSE(left->isKinematic()) << "a touch before the unit of travel is ignored";
    }
  }
  player->onHandCollisionEnter(receiverOf(left), touching(rock));
  EXPECT_TRUE(left->isKinematic());
}

TEST_F(PlayerTest, OnlyTheFirstTouchOfAJumpCatchesAndPinsThatHandWhereItTouched) {
  gravity = true;
  makeClimber();
  hh::SceneObject& rock = rockAt({3, 3, 0});
  steps(1);
  player->jump(0, 1);
  // A copy of the handle, so the routine can still be asked about after the catch.
  const auto jumpLoop = player->jumpRoutine;
  player->canHandCatch = true;
  // Both hands start touching in the same step: the one reported first catches.
  player->onHandCollisionEnter(receiverOf(right), touching(rock));
  player->onHandCollisionEnter(receiverOf(left), touching(rock));
  EXPECT_TRUE(right->isKinematic());
  EXPECT_FALSE(left->isKinematic());
  EXPECT_EQ(player->handRB.get(), right);
  EXPECT_FALSE(jumpLoop.running()) << "the catch ends the jump";
  EXPECT_EQ(player->state(), PlayerController::State::Hanging);

  const Vec3 pinned = right->position();
  // Pushed away by hand to show that the pin holds a fixed point and does not merely stop the
  // hand.
  right->setPosition(pinned + Vec3{1, 1, 0});
  steps(1);  // a force acts through the next step: the lift added before the catch goes first
  const Vec3 freeBefore = left->velocity();
  steps(3);
  expectNear(right->position(), pinned, 1e-5f, "the pinned hand goes back to where it touched");
  // Three steps of gravity give -9.81 * 0.06 = -0.59; a lift still running would show as a
  // difference.
  expectNear(left->velocity() - freeBefore, Vec3{0, -9.81f * 3 * kStep, 0}, 1e-3f,
             "the free hand feels gravity only: nothing lifts it any more");
}

TEST_F(PlayerTest, AJumpPushesEveryBodyAlongTheAimAndLiftsBothHandsEachStep) {
  makeClimber();
  // Planes of their own, so that bodies flying at different speeds never meet.
  right->setPosition(right->position() + Vec3{0, 0, -2});
  left->setPosition(left->position() + Vec3{0, 0, 2});
  steps(1);
  struct Case {
    // Degrees counted anticlockwise from straight up, so 90 is left, 270 right and 135 down to the
    // left.
    float angle;
    Vec3 direction;
  } cases[] = {{0, {0, 1, 0}},
               {90, {-1, 0, 0}},
               {270, {1, 0, 0}},
               {180, {0, -1, 0}},
               {135, {-0.70710678f, -0.70710678f, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    // Started from rest, so the speed read after the jump is the impulse alone.
    for (auto* rb : {center, right, left}) rb->setVelocity({});
    const float strength = 0.8f;
    player->jump(c.angle, strength);
    // At strength 0.8 the impulse is 40 for every body: 8 for the centre of mass 5, 40 for a hand
    // of mass 1.
    expectNear(center->velocity(), c.direction * (50 * strength / kCenterMass), 1e-4f, "centre");
    expectNear(right->velocity(), c.direction * (50 * strength / kHandMass), 1e-4f, "right hand");
    // The first step also carries the lift the replaced jump added after its last step.
    steps(1);
    const Vec3 before = right->velocity(), centerBefore = center->velocity();
    steps(1);
    // The lift is a force of 30 * 0.8 = 24 on the hand, which adds 24 * 0.02 = 0.48 of speed per
    // step.
    expectNear(right->velocity() - before, Vec3{0, 30 * strength * kStep / kHandMass, 0}, 1e-4f,
               "lift");
    expectNear(center->velocity() - centerBefore, Vec3{}, 1e-5f, "the centre is not lifted");
  }
}

TEST_F(PlayerTest, AJumpWhileFlyingReplacesTheEarlierJumpSoDeathEndsEveryLift) {
  makeClimber();
  steps(1);
  player->jump(0, 1);
  // Keeps the first jump's handle, because the second jump puts its own into jumpRoutine.
  const auto first = player->jumpRoutine;
  player->jump(90, 1);
  EXPECT_FALSE(first.running());
  EXPECT_TRUE(player->jumpRoutine.running());
  player->die();
  steps(1);  // the lift already added acts through this step
  const Vec3 before = left->velocity();
  // A lift loop left over from either jump would add 30 * 0.02 = 0.6 per step to the hand, so five
  // steps make it plain.
  steps(5);
  expectNear(left->velocity(), before, 1e-5f, "no lift after death");
}

TEST_F(PlayerTest, JumpLetsGoOfTheSceneKinematicHandsAndOfAPinnedHand) {
  gravity = true;
  makeClimber();
  // Held kinematic from outside with no catch made, so the jump has to free hands that it never
  // pinned itself.
  right->setKinematic(true);
  left->setKinematic(true);
  steps(3);
  EXPECT_EQ(player->state(), PlayerController::State::Hanging)
      << "held by the scene's kinematic hands";
  EXPECT_FALSE(player->handRB) << "no catch yet";
  player->jump(0, 0.5f);
  EXPECT_FALSE(right->isKinematic());
  EXPECT_FALSE(left->isKinematic());
  EXPECT_EQ(player->state(), PlayerController::State::Flying);

  player->canHandCatch = true;
  player->onHandCollisionEnter(receiverOf(left), touching(rockAt({0, 5, 0})));
  // Copied before the jump, to check that this very pin is stopped.
  const auto pin = player->fixedHandRoutine;
  player->jump(0, 0.5f);
  EXPECT_FALSE(pin.running());
  EXPECT_FALSE(left->isKinematic());
  // So a set handRB does not mean that a hand is holding; state() is the thing to ask.
  EXPECT_EQ(player->handRB.get(), left) << "the field keeps the body";
}

TEST_F(PlayerTest, AJumpOfStrengthZeroDropsAHangingClimberWhichCatchesAgainAfterFallingAUnit) {
  gravity = true;
  makeClimber();
  steps(1);
  player->canHandCatch = true;
  hh::SceneObject& rock = rockAt({0.4f, 2.6f, -0.5f});
  player->onHandCollisionEnter(receiverOf(right), touching(rock));
  steps(5);
  ASSERT_EQ(player->state(), PlayerController::State::Hanging);

  // Without joints the free bodies fell meanwhile: start them again from rest.
  center->setVelocity({});
  left->setVelocity({});
  const Vec3 start = center->position();
  // Strength 0 means neither impulse nor lift: the jump just lets go.
  player->jump(0, 0);
  EXPECT_FALSE(right->isKinematic());
  expectNear(center->velocity(), Vec3{}, 1e-6f, "no impulse");
  const Vec3 handBefore = right->velocity();
  steps(1);
  EXPECT_NEAR(right->velocity().y - handBefore.y, -9.81f * kStep, 1e-4f) << "no lift";
  int frames = 0;
  // The cap of 120 frames, 2.4 s, turns a flag that stays off into a failure and not an endless
  // loop.
  while (!player->canHandCatch && frames < 120) {
    frame({}, false);
    ++frames;
    if (!player->canHandCatch) {
      EXPECT_LT(hh::distance(start, center->position()), 1.0f);
    }
  }
  EXPECT_TRUE(player->canHandCatch);
  EXPECT_GE(hh::distance(start, center->position()), 1.0f);
  // The square root of 2 / 9.81 is about 0.45 s, or 23 frames; the bound of 10 is loose on purpose
  // and catches a flag that comes on at once.
  EXPECT_GT(frames, 10) << "a unit of free fall takes about 0.45 s";
}

TEST_F(PlayerTest, DeathBeforeAUnitOfTravelLeavesThatJumpsCatchDelayWaiting) {
  makeClimber();
  hh::SceneObject& rock = rockAt({3, 3, 0});
  frame({}, false);
  player->jump(0, 0);
  player->die();
  EXPECT_FALSE(player->canHandCatch);
  // Past the one unit that the jump's delay waits for, in a single move.
  center->setPosition(center->position() + Vec3{0, -1.5f, 0});
  frame({}, false);
  EXPECT_TRUE(player->canHandCatch) << "the waiting delay still turns catching on";
  player->onHandCollisionEnter(receiverOf(right), touching(rock));
  EXPECT_TRUE(right->isKinematic());
  // Death outranks a pinned hand: the hand holds the rock, yet the state does not go back to
  // hanging.
  EXPECT_EQ(player->state(), PlayerController::State::Dead);
}

TEST_F(PlayerTest, ReportsItsStateAndCentre) {
  makeClimber({1, 2, -0.5f});
  steps(1);
  // Joins the fields as "key=value;". Values are encoded text, which is why the expected states
  // below include their quotes.
  auto report = [&] {
    hh::ReportFields f;
    player->addReportFields(f);
    std::string s;
    for (auto& [k, v] : f.fields()) s += k + "=" + v + ";";
    return s;
  };
  EXPECT_NE(report().find("climber=\"resting\";"), std::string::npos) << report();
  // Matches just the start of the vector, so the check does not depend on how the numbers are
  // formatted.
  EXPECT_NE(report().find("center=[1"), std::string::npos) << report();
  player->jump(0, 0);
  EXPECT_NE(report().find("\"flying\""), std::string::npos);
  // The states follow on from one another here: the jump leads to flying, this touch to hanging,
  // and die() to dead.
  player->canHandCatch = true;
  player->onHandCollisionEnter(receiverOf(right), touching(rockAt({5, 5, 0})));
  EXPECT_NE(report().find("\"hanging\""), std::string::npos);
  player->die();
  EXPECT_NE(report().find("\"dead\""), std::string::npos);
}

TEST_F(PlayerTest, BeforeTheFirstJumpAHandHeldKinematicByTheSceneCountsAsHanging) {
  struct Case {
    bool rightKinematic, leftKinematic;
    PlayerController::State before;
  };
  const Case cases[] = {
      {false, false, PlayerController::State::Resting},
      {true, false, PlayerController::State::Hanging},
      {false, true, PlayerController::State::Hanging},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "right " << c.rightKinematic << ", left " << c.leftKinematic);
    // Builds a new climber for each case and points center, right, left and player at it; the old
    // pointers are gone from here on.
    makeClimber();
    right->setKinematic(c.rightKinematic);
    left->setKinematic(c.leftKinematic);
    steps(2);
    EXPECT_EQ(player->state(), c.before);
    player->jump(0, 0.5f);
    EXPECT_EQ(player->state(), PlayerController::State::Flying) << "the jump lets go of both hands";
    player->die();
    EXPECT_EQ(player->state(), PlayerController::State::Dead);
    // The bodies are children of this object and go with it. Left in place, they would overlap the
    // next climber, which is built at the same spot.
    player->object().destroy();
    frame({}, false);
  }
}

TEST_F(PlayerTest, AHandThrownIntoARockThroughThePhysicsCatchesIt) {
  gravity = true;
  makeClimber({0, 2, -0.5f});
  // Equal masses, so that without joints the hands rise with the centre.
  right->setMass(kCenterMass);
  // The impulse is the same for each body, so at mass 5 the hands leave at 50 / 5 = 10 like the
  // centre; at mass 1 they would shoot away at 50.
  left->setMass(kCenterMass);
  // A marked rock 2 above the right hand, in the climber's plane.
  rockAt({0.4f, 4.5f, -0.5f});
  steps(1);
  player->jump(0, 1);  // up at 10 m/s
  // Nothing is switched on by hand here: the hand has about 1.75 to rise to the rock, so the
  // centre has gone its one unit before the touch. The limit of 60 frames is 1.2 s.
  for (int i = 0; i < 60 && player->state() != PlayerController::State::Hanging; ++i)
    frame({}, false);
  ASSERT_EQ(player->state(), PlayerController::State::Hanging);
  EXPECT_EQ(player->handRB.get(), right);
  EXPECT_NEAR(right->position().x, 0.4f, 0.05f);
  // The rock's centre less half its height and the hand's radius gives 4.25; the tolerance leaves
  // room for movement within a step at this speed.
  EXPECT_NEAR(right->position().y, 4.5f - 0.15f - 0.1f, 0.2f) << "pinned at the rock's underside";
}

}  // namespace
}  // namespace handhold::test
