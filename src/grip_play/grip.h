// Grip points (the climber's hands and feet) and the holds they fix to.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "app/event.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/physics/physics.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"

namespace handhold {

class Block;

class Grip : public hh::Component {
 public:
  enum class Position : int32_t { LeftHand = 0, RightHand = 1, LeftFoot = 2, RightFoot = 3 };

  hh::Ref<hh::RigidBody> rb;
  hh::Ref<hh::FixedJoint> joint;
  hh::Ref<Block> block;
  hh::Quat defaultRot;
  Position position = Position::LeftHand;
  bool isCatch = false;

  void connectJoint(Block& block);
  void disconnectJoint();
  // The fall: off its hold, which no longer looks held, and given back to the physics.
  void dropFromWall();
  // While held: a hold whose catch volume the limb is in counts as entered only once the limb
  // visibly touches it, and as left once it no longer does. Run once per step.
  void updateCatch();
  // Drops the holds whose volumes the limb was in: a limb let go follows no more of them.
  void forgetNearHolds() { near_.clear(); }
  // Picked from `hold`: the limb is inside that hold's volume already, where no trigger contact
  // begins, so it counts as there from the start and a tap or a nudge puts it back.
  void pickedFrom(Block& hold);
  // Whether the limb's centre is within Constants::catchReach of the hold's surface.
  bool touches(const Block& b) const;
  // The event raised when the physics breaks `joint`.
  Event<>& onJointBreak() { return onJointBreak_; }

  void onCreate() override;
  void onTriggerEnter(hh::Collider& other) override;
  void onTriggerExit(hh::Collider& other) override;
  void onJointBreak(float breakForce) override;

 private:
  struct Near {
    Block* hold;
    bool touching;
  };
  void touchBegins(Block& b);
  void touchEnds(Block& b);

  Event<> onJointBreak_;
  // Holds whose catch volumes the held limb is in, in the order it entered them.
  std::vector<Near> near_;
};

class Block : public hh::Component {
 public:
  std::shared_ptr<hh::Material> defaultMat;
  std::shared_ptr<hh::Material> gripMat;
  bool isGoal = false;
  hh::Ref<hh::RigidBody> rb;
  std::set<Grip*> gripSet;
  hh::Ref<hh::MeshRenderer> meshRenderer;

  void changeMaterial(bool isGrip);
  // Distance from a world point to what the player sees of the hold: its mesh's box, or its
  // collider when it has no mesh. 0 inside.
  float surfaceDistance(hh::Vec3 world) const;

  void onCreate() override;
};

}  // namespace handhold
