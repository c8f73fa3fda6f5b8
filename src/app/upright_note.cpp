#include "app/upright_note.h"

#include "app/app_info.h"
#include "app/canvas_adjuster.h"
#include "app/pause_menu.h"
#include "app/safe_area.h"
#include "app/ui_build.h"
#include "engine/core/world.h"
#include "engine/ui/ui.h"

namespace handhold {

namespace palette = ui_build::palette;
namespace {

constexpr hh::Color kShade{0.07f, 0.08f, 0.12f, 1};
constexpr hh::Color kPhone{0.9f, 0.9f, 0.95f, 1};
// Over every scene and its fade (100), under the save notice (110).
constexpr int kSortingOrder = 105;

}  // namespace

void UprightNote::addTo(hh::World& world) {
  if (world.findFirst<UprightNote>()) return;
  hh::SceneObject& o = world.createObject("~UprightNote");
  o.keepAcrossLoads();
  o.addComponent<UprightNote>();
}

bool UprightNote::wanted(const hh::Screen& screen) {
  return screen.width > screen.height;
}

void UprightNote::onCreate() {
  object().addComponent<hh::Canvas>().sortingOrder = kSortingOrder;
  // Laid out for the turned screen it shows on.
  auto& scaler = object().addComponent<hh::CanvasScaler>();
  scaler.referenceResolution = {kCanvasHeight, kCanvasWidth};
  object().addComponent<CanvasAdjuster>();
  object().addComponent<hh::GraphicRaycaster>();
  panel_ =
      &ui_build::rect(object(), "UprightPanel", {{0, 0}, {1, 1}, {0, 0}, {0, 0}}, &kShade).object();
  panel_->getComponent<hh::Image>()->setRaycastTarget(true);  // nothing under it is tapped
  hh::SceneObject& safe = SafeArea::under(*panel_);
  // A phone standing upright: its body and its screen.
  hh::SceneObject& phone =
      ui_build::rect(safe, "Phone", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 190}, {170, 300}}, &kPhone)
          .object();
  ui_build::rect(phone, "Screen", {{0, 0}, {1, 1}, {0, 0}, {-24, -60}}, &kShade);
  ui_build::label(safe, "Text", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, -60}, {1500, 110}}, kText, 84,
                  palette::white);
  ui_build::label(safe, "Detail", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, -180}, {1500, 70}}, kDetail, 44,
                  {0.8f, 0.82f, 0.88f, 1});
  panel_->setActive(wanted(world().screen()));
}

void UprightNote::onUpdate() {
  const bool shown = wanted(world().screen());
  if (shown != panel_->activeSelf()) panel_->setActive(shown);
  // A scene that comes up under the note waits too.
  PauseMenu* menu = shown ? PauseMenu::of(world()) : nullptr;
  if (menu && !menu->paused()) menu->pause();
}

void UprightNote::addTraceFields(hh::ReportFields& fields) const {
  if (panel_->activeSelf()) fields.setBool("turnNote", true);
}

}  // namespace handhold
