#include "app/pause_menu.h"

#include "app/safe_area.h"
#include "app/sounds.h"
#include "app/title_menu.h"
#include "app/ui_build.h"
#include "engine/core/world.h"
#include "engine/ui/ui.h"
#include "fade/fade.h"

namespace handhold {

namespace palette = ui_build::palette;
namespace {

constexpr hh::Color kShade{0.03f, 0.04f, 0.08f, 0.6f};

}  // namespace

void PauseMenu::onCreate() {
  using ui_build::Box;
  // Above the end panels and the banner, under the fade.
  hh::SceneObject& canvas = ui_build::canvas(world(), "PauseCanvas", 50);
  canvas.transform().setParent(&transform(), false);
  hh::SceneObject& safe = SafeArea::under(canvas);
  // Small, in the top right corner: the heart has the left one, and a level's flag may stand
  // just below.
  button_ = &ui_build::button(safe, "PauseButton", {{1, 1}, {1, 1}, {-80, -56}, {140, 80}}, "Pause",
                              palette::badge, [this] { pause(); })
                 .object();
  button_->getComponentsInChildren<hh::Text>().front()->setFontSize(40);

  panel_ =
      &ui_build::rect(canvas, "PausePanel", {{0, 0}, {1, 1}, {0, 0}, {0, 0}}, &kShade).object();
  // The shade takes the presses around the card, so nothing under it is tapped by mistake.
  panel_->getComponent<hh::Image>()->setRaycastTarget(true);
  // Low on the screen, so the climber stays in view above it, as the end panels do.
  hh::SceneObject& card =
      ui_build::rect(SafeArea::under(*panel_), "Card", {{0.5f, 0}, {0.5f, 0}, {0, 90}, {860, 760}},
                     &palette::card)
          .object();
  card.getComponent<hh::RectTransform>()->pivot = {0.5f, 0};
  ui_build::label(card, "Title", {{0.5f, 1}, {0.5f, 1}, {0, -95}, {800, 120}}, "Paused", 88,
                  palette::ink);
  auto leave = [this](bool restart) {
    if (leaving_ || Fade::IsFading(world())) return;
    leaving_ = true;
    if (restart)
      Fade::LoadScene(world(), world().scenes().activeIndex());
    else
      Fade::LoadScene(world(), TitleMenu::sceneName);
  };
  ui_build::button(card, "ResumeButton", {{0.5f, 1}, {0.5f, 1}, {0, -265}, {600, 140}}, "Resume",
                   palette::go, [this] { resume(); });
  ui_build::button(card, "RestartButton", {{0.5f, 1}, {0.5f, 1}, {0, -435}, {600, 140}}, "Restart",
                   palette::choice, [leave] { leave(true); });
  ui_build::button(card, "TitleButton", {{0.5f, 1}, {0.5f, 1}, {0, -605}, {600, 140}}, "Title",
                   palette::back, [leave] { leave(false); });
  panel_->setActive(false);
}

void PauseMenu::onUpdate() {
  // A press made while paused (on Resume) is the panel's: play must not see it when time runs
  // again.
  if (paused_) world().pointer().dropPending();
}

void PauseMenu::onDestroy() {
  // Time is the world's: the next scene starts running.
  if (paused_) {
    world().time().timeScale = timeScale_;
    Sounds::setPaused(world(), false);
  }
}

void PauseMenu::pause() {
  if (paused_) return;
  paused_ = true;
  timeScale_ = world().time().timeScale;
  world().time().timeScale = 0;
  Sounds::setPaused(world(), true);
  panel_->setActive(true);
  button_->setActive(false);
}

void PauseMenu::resume() {
  if (!paused_ || leaving_) return;
  paused_ = false;
  world().time().timeScale = timeScale_;
  world().pointer().dropPending();
  Sounds::setPaused(world(), false);
  panel_->setActive(false);
  button_->setActive(true);
}

void PauseMenu::back() {
  if (!paused_) {
    pause();
    return;
  }
  if (leaving_) return;
  leaving_ = true;
  Fade::LoadScene(world(), TitleMenu::sceneName);
}

void PauseMenu::addTraceFields(hh::ReportFields& fields) const {
  fields.setBool("paused", paused_);
}

PauseMenu* PauseMenu::of(hh::World& world) {
  return world.findFirst<PauseMenu>();
}

bool PauseMenu::isPaused(hh::World& world) {
  const PauseMenu* menu = of(world);
  return menu && menu->paused();
}

}  // namespace handhold
