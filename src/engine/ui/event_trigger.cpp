#include "engine/ui/event_trigger.h"

#include "engine/core/world.h"

namespace hh {

void EventTrigger::dispatch(EventType type, const PointerEventData& data) {
  // A callback may add entries or reload the scene; run the list as it was.
  std::vector<std::shared_ptr<Entry>> entries = triggers;
  for (const auto& e : entries) {
    if (!e || e->eventID != type) continue;
    auto callbacks = e->callback;
    for (const auto& cb : callbacks)
      if (cb) World::guarded("pointer event", this, [&] { cb(data); });
  }
}

}  // namespace hh
