/*
 * Counts failed writes and shows a strip for the first of them. saveFailed finds or creates one
 * component per world, on an object kept across scene loads, so the count outlives the scene. The
 * strip is a child object that onUpdate removes when its time is up, while the component stays to
 * go on counting.
 */
#include "app/save_notice.h"

#include <string>

#include "app/app_info.h"
#include "app/canvas_adjuster.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "engine/ui/ui.h"

namespace handhold {

SaveNotice& SaveNotice::of(hh::World& world) {
  if (SaveNotice* n = world.findFirst<SaveNotice>()) return *n;
  hh::SceneObject& o = world.createObject("~SaveNotice");
  o.keepAcrossLoads();
  return o.addComponent<SaveNotice>();
}

// Only looks and never creates the component, so a world without failures reports 0.
int SaveNotice::failures(const hh::World& world) {
  const SaveNotice* n = world.findFirst<SaveNotice>();
  return n ? n->failures_ : 0;
}

void SaveNotice::saveFailed(hh::World& world, const char* key, const std::exception& error) {
  hh::log::error(std::string("cannot store \"") + key + "\": " + error.what());
  SaveNotice& notice = of(world);
  // The old count is tested: the first failure sees 0 and shows the strip, the second sees 1 and
  // is only logged.
  if (notice.failures_++ == 0) notice.show();
}

// A strip across the lower screen, above the fade, that takes no touch.
void SaveNotice::show() {
  hh::Canvas& canvas = object().addComponent<hh::Canvas>();
  canvas.sortingOrder = 110;
  hh::CanvasScaler& scaler = object().addComponent<hh::CanvasScaler>();
  scaler.referenceResolution = {kCanvasWidth, kCanvasHeight};
  object().addComponent<CanvasAdjuster>();

  panel_ = &world().createObject("~SaveNotice_Panel");
  panel_->transform().setParent(&transform(), false);
  hh::Image& strip = panel_->addComponent<hh::Image>();
  strip.setColor({0.55f, 0.1f, 0.1f, 0.92f});
  strip.setRaycastTarget(false);
  hh::RectTransform& box = strip.rectTransform();
  box.anchorMin = {0, 0};
  box.anchorMax = {1, 0};
  // Anchored to the bottom edge at full width; 120 high around 420, it covers 360 to 480 canvas
  // units.
  box.anchoredPosition = {0, 420};
  box.sizeDelta = {0, 120};

  hh::SceneObject& label = world().createObject("~SaveNotice_Text");
  label.transform().setParent(&panel_->transform(), false);
  hh::Text& words = label.addComponent<hh::Text>();
  words.setText(text);
  words.setFontSize(52);
  words.setAlignment(hh::Text::Alignment::MiddleCenter);
  words.setRaycastTarget(false);
  words.rectTransform().stretchToParent();
  shownAt_ = world().time().unscaledTime;
}

void SaveNotice::onUpdate() {
  // Unscaled time, because a paused game sets the time scale to 0 and the strip would otherwise
  // stay up. Nulling panel_ keeps it from being destroyed twice and ends the trace field.
  if (panel_ && world().time().unscaledTime - shownAt_ >= secondsShown) {
    panel_->destroy();
    panel_ = nullptr;
  }
}

void SaveNotice::addTraceFields(hh::ReportFields& fields) const {
  if (panel_) fields.setString("notice", text);
}

}  // namespace handhold
