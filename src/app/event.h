// A synchronous event: handlers run in the order they subscribed, each given the event's
// arguments. Both modes relay their physics callbacks through it.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace handhold {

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

}  // namespace handhold
