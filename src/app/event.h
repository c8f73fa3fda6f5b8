// A synchronous event: handlers run in the order they subscribed, each given the event's
// arguments. Both modes relay their physics callbacks through it.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace handhold {

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  // The returned id unsubscribes this handler again.
  int subscribe(Handler h) {
    subscribers_.push_back(std::make_unique<Entry>(Entry{nextId_, std::move(h)}));
    return nextId_++;
  }
  void unsubscribe(int id) {
    for (auto& e : subscribers_)
      if (e->id == id && !e->removedAt) e->removedAt = ++changes_;
    if (!raising_) dropRemoved();
  }
  size_t subscriberCount() const {
    return static_cast<size_t>(std::count_if(subscribers_.begin(), subscribers_.end(),
                                             [](const auto& e) { return !e->removedAt; }));
  }

  // A handler may subscribe or unsubscribe while the event is being raised: that changes the
  // next raise, not this one. Raising copies nothing (it runs in every contact callback): the
  // handlers there when it began run, and one taken out meanwhile stays alive until it ends.
  void raise(Args... args) const {
    const size_t count = subscribers_.size();
    const unsigned began = changes_;
    ++raising_;
    struct Done {
      const Event* e;
      ~Done() {
        if (--e->raising_ == 0) e->dropRemoved();
      }
    } done{this};
    for (size_t i = 0; i < count; ++i) {
      const Entry& e = *subscribers_[i];
      if (!e.removedAt || e.removedAt > began) e.handler(args...);
    }
  }

 private:
  struct Entry {
    int id;
    Handler handler;
    unsigned removedAt = 0;  // the change that unsubscribed it; 0 while subscribed
  };
  void dropRemoved() const {
    std::erase_if(subscribers_, [](const auto& e) { return e->removedAt != 0; });
  }
  // Entries by pointer, so that one subscribed during a raise moves no handler that is running.
  mutable std::vector<std::unique_ptr<Entry>> subscribers_;
  mutable unsigned changes_ = 0;
  mutable int raising_ = 0;
  int nextId_ = 1;
};

}  // namespace handhold
