#include "engine/ui/ui_system.h"

#include <algorithm>
#include <deque>

#include "engine/core/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace hh::ui {

namespace {

// The UI's part of the pointer: it answers, as each press arrives, whether the press is a
// button's, and in its phase of the frame delivers the presses it took, their releases and
// clicks. Kept with the world, so each world has its own.
class PointerStep : public System {
 public:
  explicit PointerStep(World& world) : world_(world) {
    world_.pointer().setPressCapture([this](Vec2 at) { return takesPress(at); });
  }
  ~PointerStep() override { world_.pointer().setPressCapture(nullptr); }
  void beforeUpdate() override;
  void sceneUnloaded() override {
    pressed_ = false;
    press_.reset();
    taken_.clear();
  }

 private:
  struct Taken {
    Ref<EventTrigger> trigger;
    Ref<SceneObject> hit;
  };
  bool takesPress(Vec2 at);
  void deliverPress(Vec2 pos);
  // A cancelled touch lets go of what it pressed without clicking it.
  void deliverRelease(Vec2 pos, bool click);

  World& world_;
  std::deque<Taken> taken_;  // the presses taken and not yet delivered, in order
  // Also true after a press that hit no trigger; press_ is then null and the release delivers
  // nothing.
  bool pressed_ = false;
  Ref<EventTrigger> press_;
  Vec2 pressPosition_{};
};

// A disabled canvas anywhere above hides the nested ones as well, so being enabled itself is not
// enough.
bool canvasShows(const Canvas& c) {
  if (!c.isActiveAndEnabled() || c.isDestroyed()) return false;
  for (Transform* t = c.transform().parent(); t; t = t->parent())
    if (Canvas* up = t->object().getComponent<Canvas>(); up && !up->enabled()) return false;
  return true;
}

// A parent's graphics go in before its children's, so children are drawn over it. An inactive
// object or another canvas ends the whole branch, while a disabled graphic is left out alone and
// its children are still visited.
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

// Finds the nearest trigger at or above the object, so a press on a label inside a button reaches
// the button. A disabled trigger is passed over and the search goes on upwards.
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
  // The sort must be stable to keep findAll's order among equals: orders 5, 0, 5 become 0, the
  // first 5, the second 5.
  std::stable_sort(out.begin(), out.end(),
                   [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  return out;
}

std::vector<Graphic*> graphicsInDrawOrder(Canvas& canvas) {
  std::vector<Graphic*> out;
  collect(canvas.object(), canvas, out);
  return out;
}

// A canvas without an active raycaster is seen through even when it is on top, and so is one whose
// graphics all miss the point.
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

namespace {

// Whether a press at the point goes to a canvas drawn after `own`: what is under a panel's
// shade or a fade is out of the player's view and reach.
bool coveredAt(World& world, const std::vector<Canvas*>& order, const Canvas* own, Vec2 point) {
  const Graphic* hit = raycast(world, point);
  if (!hit) return false;
  const auto ownAt = std::find(order.begin(), order.end(), own);
  const auto hitAt = std::find(order.begin(), order.end(), hit->canvas());
  return hitAt != order.end() && hitAt > ownAt;
}

Rect bounds(const std::array<Vec2, 4>& corners) {
  Vec2 lo = corners[0], hi = corners[0];
  for (Vec2 c : corners)
    lo = {std::min(lo.x, c.x), std::min(lo.y, c.y)},
    hi = {std::max(hi.x, c.x), std::max(hi.y, c.y)};
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

}  // namespace

std::vector<TextView> drawnTexts(World& world) {
  std::vector<TextView> out;
  const std::vector<Canvas*> order = canvasesInDrawOrder(world);
  for (Canvas* canvas : order)
    for (Graphic* g : graphicsInDrawOrder(*canvas)) {
      auto* text = dynamic_cast<Text*>(g);
      if (!text || text->text().empty() || text->color().a <= 0 || !text->drawnBox()) continue;
      const Rect box = *text->drawnBox();
      out.push_back({text->text(), box, coveredAt(world, order, canvas, box.center())});
    }
  return out;
}

std::vector<ButtonView> visibleButtons(World& world) {
  std::vector<ButtonView> out;
  const std::vector<Canvas*> order = canvasesInDrawOrder(world);
  for (EventTrigger* t : world.findAll<EventTrigger>()) {
    bool clicks = std::any_of(t->triggers.begin(), t->triggers.end(), [](const auto& e) {
      return e && e->eventID == EventType::PointerClick;
    });
    auto* rect = t->object().getComponent<RectTransform>();
    Canvas* canvas = rect ? rect->canvas() : nullptr;
    if (!clicks || !canvas || !canvasShows(*canvas)) continue;
    ButtonView b;
    auto texts = t->object().getComponentsInChildren<Text>();
    if (!texts.empty()) b.label = texts.front()->text();
    const std::array<Vec2, 4> corners = rect->screenCorners();
    for (Vec2 corner : corners) b.screen = b.screen + corner * 0.25f;
    b.rect = bounds(corners);
    // A panel still sliding in from below the screen shows nothing to tap yet.
    const Screen& screen = world.screen();
    if (b.screen.x < 0 || b.screen.y < 0 || b.screen.x > screen.width || b.screen.y > screen.height)
      continue;
    b.covered = coveredAt(world, order, canvas, b.screen);
    out.push_back(std::move(b));
  }
  return out;
}

void addPointerStep(World& world) {
  // A second step would deliver each press and click twice.
  if (!world.system<PointerStep>()) world.addSystem(std::make_unique<PointerStep>(world));
}

bool PointerStep::takesPress(Vec2 at) {
  Graphic* g = raycast(world_, at);
  EventTrigger* t = g ? handlerFor(g->object()) : nullptr;
  if (t) taken_.push_back({t, &g->object()});
  return t != nullptr;
}

void PointerStep::beforeUpdate() {
  // In order, each at its own position: a tap inside one frame presses, then clicks. Only the
  // presses taken as they arrived are the UI's; the others are play's.
  for (const PointerEvent& e : world_.pointer().input(world_.time().frameInput).events()) {
    if (!e.takenByUi) continue;
    switch (e.kind) {
      case PointerEvent::Kind::Down:
        deliverPress(e.position);
        break;
      case PointerEvent::Kind::Up:
        if (pressed_) deliverRelease(e.position, true);
        break;
      case PointerEvent::Kind::Cancel:
        if (pressed_) deliverRelease(e.position, false);
        break;
      case PointerEvent::Kind::Move:
        break;
    }
  }
}

void PointerStep::deliverPress(Vec2 pos) {
  if (taken_.empty()) return;
  Taken taken = taken_.front();
  taken_.pop_front();
  EventTrigger* t = taken.trigger.get();
  pressed_ = true;
  press_ = t;
  pressPosition_ = pos;
  if (!t) return;  // gone since the press came in
  PointerEventData data;
  data.position = data.pressPosition = pos;
  data.pointerPress = &t->object();
  data.raycastObject = taken.hit.get();
  t->dispatch(EventType::PointerDown, data);
}

void PointerStep::deliverRelease(Vec2 pos, bool click) {
  pressed_ = false;
  EventTrigger* pressed = press_.get();
  press_.reset();
  if (!pressed) return;
  // The second hit test decides only the click and raycastObject. Pressing on one button and
  // releasing on another sends PointerUp to the first and a click to neither.
  Graphic* g = raycast(world_, pos);
  EventTrigger* t = g ? handlerFor(g->object()) : nullptr;
  PointerEventData data;
  data.position = pos;
  data.pressPosition = pressPosition_;
  data.pointerPress = &pressed->object();
  data.raycastObject = g ? &g->object() : nullptr;
  pressed->dispatch(EventType::PointerUp, data);
  if (click && t == pressed) pressed->dispatch(EventType::PointerClick, data);
}

}  // namespace hh::ui
