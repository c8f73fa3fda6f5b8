// Relays one object's four physics contact callbacks as subscribable events. Each event passes
// the receiver first, so one handler can serve receivers on several objects and tell them apart.
#pragma once

#include "app/event.h"
#include "engine/core/object.h"
#include "engine/physics/physics.h"

namespace handhold {

class CollisionReceiver : public hh::Component {
 public:
  Event<CollisionReceiver&, const hh::Contact&> onCollisionEnterAction;
  Event<CollisionReceiver&, hh::Collider&> onTriggerEnterAction;
  Event<CollisionReceiver&, const hh::Contact&> onCollisionExitAction;
  Event<CollisionReceiver&, hh::Collider&> onTriggerExitAction;

  void onCollisionEnter(const hh::Contact& c) override { onCollisionEnterAction.raise(*this, c); }
  void onTriggerEnter(hh::Collider& c) override { onTriggerEnterAction.raise(*this, c); }
  void onCollisionExit(const hh::Contact& c) override { onCollisionExitAction.raise(*this, c); }
  void onTriggerExit(hh::Collider& c) override { onTriggerExitAction.raise(*this, c); }
};

}  // namespace handhold
