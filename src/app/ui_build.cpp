/*
 * Assembles interface objects from engine components so that panels can be made in code. rect() is
 * the base: it creates the child object and its placement, and label() and button() add their
 * parts to it. Presses are taken only where wanted: plain rectangles and labels let them through,
 * while a button's own image receives them.
 */
#include "app/ui_build.h"

#include <memory>

#include "app/app_info.h"
#include "app/canvas_adjuster.h"
#include "engine/core/world.h"
#include "engine/ui/ui.h"

namespace handhold::ui_build {

hh::SceneObject& canvas(hh::World& world, const std::string& name, int sortingOrder) {
  hh::SceneObject& o = world.createObject(name);
  o.addComponent<hh::Canvas>().sortingOrder = sortingOrder;
  auto& scaler = o.addComponent<hh::CanvasScaler>();
  scaler.referenceResolution = {kCanvasWidth, kCanvasHeight};
  o.addComponent<CanvasAdjuster>();
  o.addComponent<hh::GraphicRaycaster>();
  return o;
}

hh::RectTransform& rect(hh::SceneObject& parent, const std::string& name, const Box& box,
                        const hh::Color* color) {
  hh::SceneObject& o = parent.world().createObject(name);
  o.transform().setParent(&parent.transform(), false);
  auto& rt = o.addComponent<hh::RectTransform>();
  rt.anchorMin = box.anchorMin;
  rt.anchorMax = box.anchorMax;
  rt.anchoredPosition = box.position;
  rt.sizeDelta = box.size;
  // Without a colour the object gets no Image and serves only as a holder.
  if (color) {
    auto& image = o.addComponent<hh::Image>();
    image.setColor(*color);
    image.setRaycastTarget(false);
  }
  return rt;
}

hh::Text& label(hh::SceneObject& parent, const std::string& name, const Box& box,
                const std::string& text, int fontSize, hh::Color color) {
  hh::SceneObject& o = rect(parent, name, box).object();
  auto& t = o.addComponent<hh::Text>();
  t.setText(text);
  t.setFontSize(fontSize);
  t.setAlignment(hh::Text::Alignment::MiddleCenter);
  t.setColor(color);
  // Otherwise a label lying over a button could take the press meant for it.
  t.setRaycastTarget(false);
  return t;
}

hh::EventTrigger& button(hh::SceneObject& parent, const std::string& name, const Box& box,
                         const std::string& text, hh::Color color, std::function<void()> onClick) {
  hh::SceneObject& o = rect(parent, name, box).object();
  // The image is added here and not by giving rect() the colour, as rect() would turn its raycast
  // target off and the button would miss its clicks.
  o.addComponent<hh::Image>().setColor(color);
  // Anchors from 0 to 1 with zero size stretch the label over the whole button.
  label(o, "Label", {{0, 0}, {1, 1}, {0, 0}, {0, 0}}, text, 64, {1, 1, 1, 1});
  auto& trigger = o.addComponent<hh::EventTrigger>();
  auto entry = std::make_shared<hh::EventTrigger::Entry>();
  entry->eventID = hh::EventType::PointerClick;
  // The callback lives as long as the trigger's entry, so whatever onClick refers to must last
  // that long.
  entry->callback.push_back([fn = std::move(onClick)](const hh::PointerEventData&) { fn(); });
  trigger.triggers.push_back(entry);
  return trigger;
}

}  // namespace handhold::ui_build
