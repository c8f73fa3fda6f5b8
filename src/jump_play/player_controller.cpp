#include "jump_play/player_controller.h"

#include "app/sounds.h"
#include "engine/core/world.h"
#include "jump_play/rock.h"

namespace handhold {

std::vector<hh::RigidBody*> PlayerController::bodies() const {
  return object().getComponentsInChildren<hh::RigidBody>();
}

void PlayerController::onStart() {
  for (hh::RigidBody* hand : {rightHandRB.get(), leftHandRB.get()}) {
    auto& receiver = hand->object().addComponent<CollisionReceiver>();
    receiver.onCollisionEnterAction.subscribe(
        [this](CollisionReceiver& r, const hh::Contact& c) { onHandCollisionEnter(r, c); });
  }
  for (hh::RigidBody* rb : bodies())
    fixedZPosRoutineList.push_back(startRoutine(fixedZPositionLoop(rb)));
}

hh::Routine PlayerController::fixedZPositionLoop(hh::Ref<hh::RigidBody> r) {
  const float z = r->position().z;
  // Only the position is put back: the velocity is left alone.
  while (r) {
    hh::Vec3 p = r->position();
    r->setPosition({p.x, p.y, z});
    co_await hh::AfterPhysicsStep{};
  }
}

hh::Routine PlayerController::fixedHand(hh::Ref<hh::RigidBody> rb) {
  const hh::Vec3 p = rb->position();
  while (rb) {
    rb->setPosition(p);
    co_await hh::AfterPhysicsStep{};
  }
}

void PlayerController::onHandCollisionEnter(CollisionReceiver& receiver,
                                            const hh::Contact& collision) {
  if (!canHandCatch) return;
  if (!collision.other || !collision.other->getComponent<Rock>()) return;
  handRB = receiver.object().getComponent<hh::RigidBody>();
  caughtRock_ = collision.other;
  handRB->setKinematic(true);
  fixedHandRoutine = startRoutine(fixedHand(handRB));
  jumpRoutine.stop();
  // Cleared at once, so the other hand's touch in the same step does not catch too.
  canHandCatch = false;
  Sounds::play(world(), Sounds::Effect::Catch);
}

void PlayerController::jump(float angle, float strength) {
  fixedHandRoutine.stop();
  if (handRB) handRB->setKinematic(false);
  // A jump while flying replaces the earlier one: left running, its pull on the hands would
  // never end, since nothing could stop it once the field held the newer handle.
  jumpRoutine.stop();
  jumpRoutine = startRoutine(jumpLoop(angle, strength));
}

hh::Vec3 PlayerController::jumpDirection(float angle) {
  return hh::Quat::axisAngle({0, 0, 1}, angle) * hh::Vec3{0, 1, 0};
}

hh::Routine PlayerController::jumpLoop(float angle, float strength) {
  rightHandRB->setKinematic(false);
  leftHandRB->setKinematic(false);
  const hh::Vec3 vec = jumpDirection(angle);
  for (hh::RigidBody* rb : bodies()) rb->addImpulse(vec * kJumpImpulse * strength);
  startRoutine(enableCatchDelay());
  for (;;) {
    rightHandRB->addForce(hh::Vec3{0, 1, 0} * kHandLift * strength);
    leftHandRB->addForce(hh::Vec3{0, 1, 0} * kHandLift * strength);
    co_await hh::AfterPhysicsStep{};
  }
}

hh::Routine PlayerController::enableCatchDelay() {
  const hh::Vec3 start = centerRB->position();
  // Measured after every physics step, not every frame: the hands can catch from the same step
  // at any frame rate.
  while (hh::distance(start, centerRB->position()) < kCatchTravel) co_await hh::AfterPhysicsStep{};
  canHandCatch = true;
}

void PlayerController::die() {
  dead_ = true;
  canHandCatch = false;
  jumpRoutine.stop();
  for (hh::RoutineHandle& h : fixedZPosRoutineList) h.stop();
  fixedZPosRoutineList.clear();
}

PlayerController::State PlayerController::state() const {
  if (dead_) return State::Dead;
  if (fixedHandRoutine.running()) return State::Hanging;
  if (jumpRoutine.running()) return State::Flying;
  // Before the first jump the scene may hold the climber by a kinematic hand: that is hanging
  // too, as the player sees it.
  if (rightHandRB && rightHandRB->isKinematic()) return State::Hanging;
  if (leftHandRB && leftHandRB->isKinematic()) return State::Hanging;
  return State::Resting;
}

const char* PlayerController::stateName(State s) {
  switch (s) {
    case State::Resting:
      return "resting";
    case State::Hanging:
      return "hanging";
    case State::Flying:
      return "flying";
    case State::Dead:
      return "dead";
  }
  return "resting";
}

void PlayerController::addReportFields(hh::ReportFields& fields) const {
  fields.setString("climber", stateName(state()));
  if (centerRB) fields.setVec3("center", getPosition());
}

void PlayerController::addTraceFields(hh::ReportFields& fields) const {
  fields.setString("climber", stateName(state()));
  if (!centerRB) return;
  const hh::Vec3 c = getPosition();
  fields.setVec2("center", {c.x, c.y});
  fields.setString("rock", caughtRock_ ? caughtRock_->name() : "");
}

}  // namespace handhold
