// The jump mode's climber: a ragdoll kept in the wall's plane, thrown along an aimed direction
// by jump, caught by the first hand that touches a Rock once it has travelled a unit, and left
// to fall out of the plane by die.
#pragma once

#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/physics/physics.h"
#include "engine/routine/routine.h"
#include "jump_play/collision_receiver.h"

namespace handhold {

class PlayerController : public hh::Component {
 public:
  // Set in the scene.
  hh::Ref<hh::RigidBody> centerRB;
  hh::Ref<hh::RigidBody> rightHandRB;
  hh::Ref<hh::RigidBody> leftHandRB;

  // Filled by the climber itself.
  bool canHandCatch = false;
  hh::RoutineHandle jumpRoutine;
  hh::RoutineHandle fixedHandRoutine;
  std::vector<hh::RoutineHandle> fixedZPosRoutineList;
  hh::Ref<hh::RigidBody> handRB;

  // angle: degrees counter-clockwise from straight up in the wall's x-y plane.
  virtual void jump(float angle, float strength);
  // The way a jump at this angle throws the body: (-sin angle, cos angle, 0).
  static hh::Vec3 jumpDirection(float angle);
  void die();
  hh::Vec3 getPosition() const { return centerRB->position(); }
  hh::RigidBody* getCenterRB() const { return centerRB.get(); }

  void onHandCollisionEnter(CollisionReceiver& receiver, const hh::Contact& collision);

  // What holds the body, for the headless report: Hanging while a hand is pinned after a catch
  // or held kinematic by the scene before the first jump.
  enum class State { Resting, Hanging, Flying, Dead };
  State state() const;
  static const char* stateName(State s);

  // The rock of the last catch, or null before the first.
  hh::SceneObject* caughtRock() const { return caughtRock_.get(); }

  void onStart() override;
  void addReportFields(hh::ReportFields& fields) const override;
  // "climber" as in the report, "center": the central body's world [x, y], "rock": the name of
  // the rock a hand caught last (empty before the first catch).
  void addTraceFields(hh::ReportFields& fields) const override;

  // Impulse per body at strength 1, and the upward pull on each hand per physics step.
  static constexpr float kJumpImpulse = 50;
  static constexpr float kHandLift = 30;
  static constexpr float kCatchTravel = 1;

  // Every body on this object and its active descendants, gathered afresh.
  std::vector<hh::RigidBody*> bodies() const;

 private:
  hh::Routine fixedZPositionLoop(hh::Ref<hh::RigidBody> r);
  hh::Routine fixedHand(hh::Ref<hh::RigidBody> rb);
  hh::Routine jumpLoop(float angle, float strength);
  hh::Routine enableCatchDelay();

  bool dead_ = false;
  hh::Ref<hh::SceneObject> caughtRock_;  // the rock of the last catch, for the trace
};

}  // namespace handhold
