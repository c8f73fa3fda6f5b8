// Relays one object's four physics contact callbacks as subscribable events. Each event passes
// the receiver first, so one handler can serve receivers on several objects and tell them apart.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "engine/core/object.h"
#include "engine/physics/physics.h"

namespace handhold {

// Subscribers are called in the order in which they subscribed.
template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  // The returned id unsubscribes this handler again.
  int subscribe(Handler h) {
    subscribers_.push_back({nextId_, std::move(h)});
    return nextId_++;
  }
  void unsubscribe(int id) {
    std::erase_if(subscribers_, [id](const Entry& e) { return e.id == id; });
  }
  size_t subscriberCount() const { return subscribers_.size(); }

  void raise(Args... args) const {
    // A copy: a handler may subscribe or unsubscribe while the event is being raised.
    std::vector<Entry> now = subscribers_;
    for (const Entry& e : now) e.handler(args...);
  }

 private:
  struct Entry {
    int id;
    Handler handler;
  };
  std::vector<Entry> subscribers_;
  int nextId_ = 1;
};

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
