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

// The colours the app's panels and badges share, so a card or a button reads alike everywhere.
namespace palette {
inline constexpr hh::Color card{0.98f, 0.97f, 0.94f, 1};
inline constexpr hh::Color ink{0.12f, 0.13f, 0.18f, 1};
inline constexpr hh::Color white{1, 1, 1, 1};
inline constexpr hh::Color badge{0.05f, 0.07f, 0.12f, 0.55f};  // translucent, over play
inline constexpr hh::Color go{0.18f, 0.65f, 0.4f, 1};          // Resume, Again, a cleared level
inline constexpr hh::Color choice{0.2f, 0.42f, 0.75f, 1};      // Restart, Levels, an open level
inline constexpr hh::Color back{0.36f, 0.37f, 0.44f, 1};       // Title, Back
}  // namespace palette

}  // namespace handhold::ui_build
