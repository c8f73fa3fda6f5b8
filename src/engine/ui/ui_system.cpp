#include "engine/ui/ui_system.h"

#include <algorithm>

#include "engine/core/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace hh::ui {

namespace {

// The press in progress, kept with the world so each world has its own.
class PointerState : public System {
 public:
  long long lastFrame = -1;
  bool pressed = false;
  Ref<EventTrigger> press;
  Vec2 pressPosition{};
  void sceneUnloaded() override {
    pressed = false;
    press.reset();
  }
};

PointerState& state(World& world) {
  if (auto* s = world.system<PointerState>()) return *s;
  return world.addSystem(std::make_unique<PointerState>());
}

bool canvasShows(const Canvas& c) {
  if (!c.isActiveAndEnabled() || c.isDestroyed()) return false;
  for (Transform* t = c.transform().parent(); t; t = t->parent())
    if (Canvas* up = t->object().getComponent<Canvas>(); up && !up->enabled()) return false;
  return true;
}

void collect(SceneObject& o, const Canvas& canvas, std::vector<Graphic*>& out) {
  if (!o.activeInHierarchy() || o.isDestroyed()) return;
  if (Canvas* c = o.getComponent<Canvas>(); c && c != &canvas) return;
  for (auto& comp : o.components())
    if (auto* g = dynamic_cast<Graphic*>(comp.get()); g && g->enabled() && !g->isDestroyed())
      out.push_back(g);
  for (Transform* ch : o.transform().children()) collect(ch->object(), canvas, out);
}

bool hasRaycaster(const Canvas& c) {
  auto* r = c.object().getComponent<GraphicRaycaster>();
  return r && r->isActiveAndEnabled();
}

EventTrigger* handlerFor(SceneObject& o) {
  for (Transform* t = &o.transform(); t; t = t->parent())
    if (auto* e = t->object().getComponent<EventTrigger>(); e && e->isActiveAndEnabled()) return e;
  return nullptr;
}

}  // namespace

std::vector<Canvas*> canvasesInDrawOrder(World& world) {
  std::vector<Canvas*> out;
  for (Canvas* c : world.findAll<Canvas>())
    if (canvasShows(*c)) out.push_back(c);
  std::stable_sort(out.begin(), out.end(),
                   [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  return out;
}

std::vector<Graphic*> graphicsInDrawOrder(Canvas& canvas) {
  std::vector<Graphic*> out;
  collect(canvas.object(), canvas, out);
  return out;
}

Graphic* raycast(World& world, Vec2 p) {
  auto canvases = canvasesInDrawOrder(world);
  for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
    if (!hasRaycaster(**it)) continue;
    auto graphics = graphicsInDrawOrder(**it);
    for (auto g = graphics.rbegin(); g != graphics.rend(); ++g)
      if ((*g)->raycastTarget() && (*g)->rectTransform().containsScreenPoint(p)) return *g;
  }
  return nullptr;
}

std::vector<ButtonView> visibleButtons(World& world) {
  std::vector<ButtonView> out;
  for (EventTrigger* t : world.findAll<EventTrigger>()) {
    bool clicks = std::any_of(t->triggers.begin(), t->triggers.end(),
                              [](const auto& e) { return e && e->eventID == EventType::PointerClick; });
    auto* rect = t->object().getComponent<RectTransform>();
    Canvas* canvas = rect ? rect->canvas() : nullptr;
    if (!clicks || !canvas || !canvasShows(*canvas)) continue;
    ButtonView b;
    auto texts = t->object().getComponentsInChildren<Text>();
    if (!texts.empty()) b.label = texts.front()->text();
    for (Vec2 corner : rect->screenCorners()) b.screen = b.screen + corner * 0.25f;
    out.push_back(std::move(b));
  }
  return out;
}

void processPointer(World& world) {
  PointerState& st = state(world);
  if (st.lastFrame == world.time().frameCount) return;
  st.lastFrame = world.time().frameCount;
  Pointer& pointer = world.pointer();
  Vec2 pos = pointer.position();
  PointerEventData data;
  data.position = pos;
  if (pointer.wentDown()) {
    Graphic* g = raycast(world, pos);
    EventTrigger* t = g ? handlerFor(g->object()) : nullptr;
    st.pressed = true;
    st.press = t;
    st.pressPosition = pos;
    if (t) {
      data.pressPosition = pos;
      data.pointerPress = &t->object();
      data.raycastObject = &g->object();
      t->dispatch(EventType::PointerDown, data);
    }
  }
  if (pointer.wentUp() && st.pressed) {
    st.pressed = false;
    EventTrigger* pressed = st.press.get();
    st.press.reset();
    if (!pressed) return;
    Graphic* g = raycast(world, pos);
    EventTrigger* t = g ? handlerFor(g->object()) : nullptr;
    data.pressPosition = st.pressPosition;
    data.pointerPress = &pressed->object();
    data.raycastObject = g ? &g->object() : nullptr;
    pressed->dispatch(EventType::PointerUp, data);
    if (t == pressed) pressed->dispatch(EventType::PointerClick, data);
  }
}

}  // namespace hh::ui
