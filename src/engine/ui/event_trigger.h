// Pointer events on UI graphics. A press goes to the topmost raycast-target graphic under the
// pointer; the event trigger that handles it is the nearest one on that graphic's object or
// its ancestors. A click is a press and a release whose handler is the same trigger.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace hh {

enum class EventType { PointerDown = 2, PointerUp = 3, PointerClick = 4 };

struct PointerEventData {
  Vec2 position{};       // screen pixels, bottom-left origin
  Vec2 pressPosition{};  // where the press began
  int button = 0;
  Ref<SceneObject> pointerPress;   // the object of the trigger that took the press
  Ref<SceneObject> raycastObject;  // the graphic's object under the pointer now
};

class EventTrigger : public Component {
 public:
  struct Entry {
    EventType eventID = EventType::PointerClick;
    std::vector<std::function<void(const PointerEventData&)>> callback;
  };
  // Shared, so one entry can serve several triggers.
  std::vector<std::shared_ptr<Entry>> triggers;

  // Runs, in order, the callbacks of every entry of that type; an exception in one is logged and
  // the others still run.
  void dispatch(EventType type, const PointerEventData& data);
};

}  // namespace hh
