// Small builders for the panels the app makes in code (pause, level choice): a canvas on the
// game's reference resolution, rectangles, labels and buttons with a click callback.
#pragma once

#include <functional>
#include <string>

#include "engine/core/math.h"

namespace hh {
class World;
class SceneObject;
class RectTransform;
class EventTrigger;
class Text;
}  // namespace hh

namespace handhold::ui_build {

struct Box {
  hh::Vec2 anchorMin{0.5f, 0.5f};
  hh::Vec2 anchorMax{0.5f, 0.5f};
  hh::Vec2 position{};  // anchored position, canvas units
  hh::Vec2 size{100, 100};
};

// A screen-space canvas that takes presses, scaled like the game's other canvases.
hh::SceneObject& canvas(hh::World& world, const std::string& name, int sortingOrder);
// A rectangle under parent; with a colour it is drawn (alpha 0: invisible), taking no presses.
hh::RectTransform& rect(hh::SceneObject& parent, const std::string& name, const Box& box,
                        const hh::Color* color = nullptr);
hh::Text& label(hh::SceneObject& parent, const std::string& name, const Box& box,
                const std::string& text, int fontSize, hh::Color color);
// A coloured button with its label centred; onClick runs on each click.
hh::EventTrigger& button(hh::SceneObject& parent, const std::string& name, const Box& box,
                         const std::string& text, hh::Color color, std::function<void()> onClick);

// Whether a press at the point lands on a button (an event trigger) rather than on the game.
bool pressOnButton(hh::World& world, hh::Vec2 screenPixels);

}  // namespace handhold::ui_build
