/*
 * Builds the title's card from the pending ClimbRequest and turns the player's tap into a scene
 * load. onCreate lays out either the refusal with an OK button or the climb with Watch, Race it
 * and Close. The request is shared state outside the card: watch and race mark in it what is
 * wanted and leave it pending, then fade to the scene of the climb's mode, while close clears it
 * and hides the panel.
 */
#include "app/link_card.h"

#include "app/climb_request.h"
#include "app/safe_area.h"
#include "app/scene_loader.h"
#include "app/ui_build.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "engine/ui/ui.h"
#include "fade/fade.h"
#include "store/data_serializer.h"

namespace handhold {

namespace palette = ui_build::palette;

namespace {
constexpr hh::Color kShade{0.03f, 0.04f, 0.08f, 0.7f};
}

// With no request pending nothing is built: panel_ and line_ stay null, so isOpen gives false and
// line an empty string.
void LinkCard::onCreate() {
  ClimbRequest::Pending* request = ClimbRequest::pending();
  if (!request) return;
  hh::SceneObject& canvas = ui_build::canvas(world(), "LinkCanvas", 30);
  canvas.transform().setParent(&transform(), false);
  panel_ = &ui_build::rect(canvas, "LinkPanel", {{0, 0}, {1, 1}, {0, 0}, {0, 0}}, &kShade).object();
  panel_->getComponent<hh::Image>()->setRaycastTarget(true);  // the title waits behind it
  hh::SceneObject& card =
      ui_build::rect(SafeArea::under(*panel_), "Card",
                     {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {900, request->climb ? 760.0f : 520.0f}},
                     &palette::card)
          .object();
  // A request without a climb carries only its refusal, so this branch ends before anything reads
  // request->climb.
  if (!request->climb) {
    line_ = &ui_build::label(card, "Line", {{0.5f, 1}, {0.5f, 1}, {0, -150}, {840, 160}},
                             request->refusal, 46, palette::ink);
    ui_build::button(card, "OkButton", {{0.5f, 0}, {0.5f, 0}, {0, 130}, {420, 140}}, "OK",
                     palette::back, [this] { close(); });
    return;
  }
  ui_build::label(card, "Title", {{0.5f, 1}, {0.5f, 1}, {0, -110}, {840, 120}}, "A shared climb",
                  76, palette::ink);
  line_ = &ui_build::label(card, "Line", {{0.5f, 1}, {0.5f, 1}, {0, -210}, {840, 80}},
                           ClimbRequest::placeOf(request->climb->mode)->name(*request->climb), 50,
                           palette::ink);
  // The pair sits side by side: 380 wide and centred at -200 and 200, they cover -390 to -10 and
  // 10 to 390, inside the card's half width of 450.
  ui_build::button(card, "WatchButton", {{0.5f, 0.5f}, {0.5f, 0.5f}, {-200, -40}, {380, 150}},
                   "Watch", palette::choice, [this] { watch(); });
  ui_build::button(card, "RaceButton", {{0.5f, 0.5f}, {0.5f, 0.5f}, {200, -40}, {380, 150}},
                   "Race it", palette::go, [this] { race(); });
  ui_build::button(card, "CloseButton", {{0.5f, 0}, {0.5f, 0}, {0, 110}, {420, 130}}, "Close",
                   palette::back, [this] { close(); });
}

void LinkCard::addReportFields(hh::ReportFields& fields) const {
  if (isOpen()) fields.setString("link", line());
}

bool LinkCard::isOpen() const {
  return panel_ && panel_->activeSelf();
}

// Returns a reference, so the empty case needs a string that outlives the call. The text stays
// readable after close, which is why addReportFields asks isOpen first.
const std::string& LinkCard::line() const {
  static const std::string none;
  return line_ ? line_->text() : none;
}

// Looks the request up anew instead of keeping onCreate's pointer, since close clears it. During a
// fade the tap is dropped, so the first choice stands.
void LinkCard::watch() {
  ClimbRequest::Pending* request = ClimbRequest::pending();
  if (!request || !request->climb || Fade::IsFading(world())) return;
  request->wanted = ClimbRequest::Wanted::Watch;
  Fade::LoadScene(world(), ClimbRequest::placeOf(request->climb->mode)->scene);
}

void LinkCard::race() {
  ClimbRequest::Pending* request = ClimbRequest::pending();
  if (!request || !request->climb || Fade::IsFading(world())) return;
  request->wanted = ClimbRequest::Wanted::Race;
  // As the level choice does: the level is stored as the one to play.
  if (request->climb->mode == Climb::Mode::Grip) {
    // Only a grip climb has a level to store. A failed write is logged and the race still starts.
    try {
      DataSerializer::SetData(SceneLoader::DataKey::PlayLevel, int32_t{request->climb->level},
                              true);
    } catch (const std::exception& e) {
      hh::log::error(std::string("cannot store the level to race: ") + e.what());
    }
  }
  Fade::LoadScene(world(), ClimbRequest::placeOf(request->climb->mode)->scene);
}

void LinkCard::close() {
  ClimbRequest::clear();
  panel_->setActive(false);
}

}  // namespace handhold
