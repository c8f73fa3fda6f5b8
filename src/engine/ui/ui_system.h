// The frame's UI pointer processing, hit tests and drawing order; all of it works headless.
#pragma once

#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/ui/rect_transform.h"

namespace hh {

class World;
class Canvas;
class Graphic;

namespace ui {

// Canvases that draw, in drawing order (sortingOrder, then creation).
std::vector<Canvas*> canvasesInDrawOrder(World& world);
// The graphics of a canvas in drawing order (depth first through the hierarchy), leaving out
// those under a nested canvas, which draws on its own.
std::vector<Graphic*> graphicsInDrawOrder(Canvas& canvas);

// The graphic that takes a press at the point: on the canvases that have an enabled
// GraphicRaycaster, the highest-sorting canvas with a raycast-target graphic under the point
// wins, and within it the graphic drawn last. nullptr when nothing is hit.
Graphic* raycast(World& world, Vec2 screenPixels);

// A button as the player sees it: its label, the centre of its rectangle and the rectangle's
// bounds in screen pixels, and whether a later canvas takes presses at its centre (a panel's
// shade or a fade over it).
struct ButtonView {
  std::string label;  // the first text under the button, or empty
  Vec2 screen{};
  Rect rect{};
  bool covered = false;
};
// Every enabled event trigger with a click entry on an active object of a drawing canvas, in
// the order of creation.
std::vector<ButtonView> visibleButtons(World& world);

// A text as last drawn: its words, the box its lines took (screen pixels) and whether a later
// canvas takes presses at the box's centre.
struct TextView {
  std::string text;
  Rect box{};
  bool covered = false;
};
// The texts with words and colour on the drawing canvases, in drawing order, that have been
// drawn (none in a run that draws nothing).
std::vector<TextView> drawnTexts(World& world);

// Adds the UI's part of the pointer to the world (once): as each press arrives it tells the
// pointer whether an event trigger takes it; after the physics steps and before the per-frame
// callbacks, the presses it took, their releases and clicks go to their event triggers. A
// canvas adds it when made.
void addPointerStep(World& world);

// Lets the renderer draw canvases (render::setCanvasPainter). A canvas sets it when made, and
// registerUiComponents does too.
void registerCanvasPainter();

}  // namespace ui

// Registers Canvas, CanvasScaler, GraphicRaycaster, RectTransform, Image, Text, EventTrigger and
// Animator with the asset loader.
void registerUiComponents();

}  // namespace hh
