/*
 * Builds two canvases once per scene: a card with a grid of day buttons, and a small button that
 * opens it. Opening and closing only switch the card's panel on and off, so nothing is rebuilt. A
 * tap on a day just calls the given function, which decides what happens next.
 */
#include "daily/day_calendar.h"

#include "app/safe_area.h"
#include "app/star_row.h"
#include "app/ui_build.h"
#include "daily/calendar.h"
#include "daily/day_bests.h"
#include "daily/wall.h"
#include "engine/core/world.h"
#include "engine/ui/ui.h"

namespace handhold::daily {

const char* DayCalendar::kTitle = "Last 30 days";

namespace {

// A day with a best: its date moves up and its stars sit under it.
void showStars(hh::SceneObject& dayButton, int stars) {
  // Raising the lower anchor to 0.35 keeps the text out of the bottom 42 of the button's 120
  // units, where the stars go.
  for (hh::Text* t : dayButton.getComponentsInChildren<hh::Text>())
    t->object().getComponent<hh::RectTransform>()->anchorMin.y = 0.35f;
  StarRow::make(dayButton, {{0.5f, 0}, {0.5f, 0}, {0, 26}, {100, 30}}).show(stars);
}

}  // namespace

void DayCalendar::build(hh::World& world, int32_t today, int32_t shown,
                        std::function<void(int32_t)> play) {
  using ui_build::Box;
  namespace palette = ui_build::palette;
  // Under the pause card (50), over play.
  hh::SceneObject& canvas = ui_build::canvas(world, "DaysCanvas", 45);
  static constexpr hh::Color kShade{0, 0, 0, 0.45f};
  hh::SceneObject& panel =
      ui_build::rect(canvas, "DaysPanel", {{0, 0}, {1, 1}, {0, 0}, {0, 0}}, &kShade).object();
  panel.getComponent<hh::Image>()->setRaycastTarget(true);  // no tap reaches the wall behind
  hh::SceneObject& card =
      ui_build::rect(SafeArea::under(panel), "Card",
                     {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {940, 1080}}, &palette::card)
          .object();
  ui_build::label(card, "Title", {{0.5f, 1}, {0.5f, 1}, {0, -80}, {900, 110}}, kTitle, 70,
                  palette::ink);
  // Read once, here: a best earned while this scene runs shows its stars only after the calendar
  // is built again.
  const DayBests::Days bests = DayBests::read(today);
  // Six a row, oldest first, so today is the last.
  for (int i = 0; i < kDaysKept; ++i) {
    const int32_t day = today - (kDaysKept - 1) + i;
    // Near the first day the window reaches below day 0. With today = 10, the first 19 cells stay
    // empty and today keeps its place, since positions come from i and not from a count of
    // buttons.
    if (!inCalendar(day, today)) continue;
    // Columns run from -375 to 375 and rows from -210 down to -810; i = 29 is column 5 of row 4,
    // the bottom right.
    const float x = -375.0f + 150.0f * static_cast<float>(i % 6);
    const float y = -210.0f - 150.0f * static_cast<float>(i / 6);
    // Each button holds its own copy of play, as the parameter is gone by the time of a tap.
    hh::EventTrigger& b = ui_build::button(
        card, "Day" + dateText(day), {{0.5f, 1}, {0.5f, 1}, {x, y}, {136, 120}}, templateName(day),
        day == shown ? palette::go : palette::choice, [play, day] { play(day); });
    for (hh::Text* t : b.object().getComponentsInChildren<hh::Text>()) t->setFontSize(34);
    if (auto best = bests.find(day); best != bests.end()) showStars(b.object(), best->second.stars);
  }
  hh::SceneObject* panelPtr = &panel;
  ui_build::button(card, "CloseButton", {{0.5f, 0}, {0.5f, 0}, {0, 90}, {400, 110}}, "Close",
                   palette::back, [panelPtr] { panelPtr->setActive(false); });
  // Starts closed; only the button built below opens it.
  panel.setActive(false);
  // The button sits under the success and failure panels (10), over the play's HUD (4).
  hh::SceneObject& buttonCanvas = ui_build::canvas(world, "DaysButtonCanvas", 5);
  hh::EventTrigger& open = ui_build::button(
      SafeArea::under(buttonCanvas), buttonName, {{0, 0}, {0, 0}, {120, 80}, {190, 100}}, "Days",
      palette::badge, [panelPtr] { panelPtr->setActive(true); });
  for (hh::Text* t : open.object().getComponentsInChildren<hh::Text>()) t->setFontSize(44);
}

}  // namespace handhold::daily
