#include "app/level_choice.h"

#include <cmath>
#include <cstdio>

#include "app/progress.h"
#include "app/safe_area.h"
#include "app/ui_build.h"
#include "engine/core/world.h"
#include "engine/ui/ui.h"
#include "fade/fade.h"

namespace handhold {

namespace palette = ui_build::palette;
namespace {

constexpr hh::Color kShade{0.03f, 0.04f, 0.08f, 0.7f};
constexpr hh::Color kLocked{0.62f, 0.63f, 0.68f, 1};

}  // namespace

std::string LevelChoice::progressText(int cleared) {
  return std::to_string(cleared) + " of " + std::to_string(Progress::kLevels) + " levels cleared";
}

std::string LevelChoice::bestText(float metres) {
  if (!(metres > 0)) return "";
  char buf[48];
  std::snprintf(buf, sizeof buf, "Best jump: %.1f m", std::floor(metres * 10) / 10);
  return buf;
}

void LevelChoice::onCreate() {
  using ui_build::Box;
  hh::SceneObject& here = object();
  ui_build::button(here, "LevelsButton", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, buttonY}, {640, 150}},
                   "Levels", palette::choice, [this] { open(); });
  progress_ = &ui_build::label(here, "Progress",
                               {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, buttonY - 130}, {900, 70}}, "", 44,
                               {0.9f, 0.9f, 0.95f, 1});
  best_ = &ui_build::label(here, "BestJump",
                           {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, buttonY - 195}, {900, 70}}, "", 44,
                           {0.9f, 0.9f, 0.95f, 1});

  // A canvas of its own, over the title's buttons.
  hh::SceneObject& canvas = ui_build::canvas(world(), "LevelCanvas", 20);
  canvas.transform().setParent(&transform(), false);
  panel_ =
      &ui_build::rect(canvas, "LevelPanel", {{0, 0}, {1, 1}, {0, 0}, {0, 0}}, &kShade).object();
  panel_->getComponent<hh::Image>()->setRaycastTarget(
      true);  // the title's buttons stay out of reach
  hh::SceneObject& card =
      ui_build::rect(SafeArea::under(*panel_), "Card",
                     {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {860, 1420}}, &palette::card)
          .object();
  ui_build::label(card, "Title", {{0.5f, 1}, {0.5f, 1}, {0, -110}, {800, 120}}, "Choose a level",
                  80, palette::ink);
  for (int level = 1; level <= Progress::kLevels; ++level) {
    const float y = 560 - 185.0f * level;
    hh::EventTrigger& b = ui_build::button(card, "Level" + std::to_string(level) + "Button",
                                           {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, y}, {680, 150}},
                                           "Level " + std::to_string(level), kLocked,
                                           [this, level] { choose(level); });
    // The label to the left, the state to the right: told apart by words, not only by colour.
    auto* label = b.object().getComponentsInChildren<hh::Text>().front();
    label->setAlignment(hh::Text::Alignment::MiddleLeft);
    label->rectTransform().setOffsetMin({40, 0});
    hh::Text& status = ui_build::label(b.object(), "State", {{0, 0}, {1, 1}, {0, 0}, {0, 0}}, "",
                                       44, palette::white);
    status.setAlignment(hh::Text::Alignment::MiddleRight);
    status.rectTransform().setOffsetMax({-40, 0});
    levels_.push_back({&b.object(), &status});
  }
  ui_build::button(card, "BackButton", {{0.5f, 0}, {0.5f, 0}, {0, 120}, {420, 130}}, "Back",
                   palette::back, [this] { close(); });
  panel_->setActive(false);
  refresh();
}

void LevelChoice::refresh() {
  const int32_t bits = Progress::readCleared().value_or(0);
  progress_->setText(progressText(Progress::clearedCount(bits)));
  best_->setText(bestText(Progress::readBestHeight()));
  for (int level = 1; level <= Progress::kLevels; ++level) {
    const LevelButton& b = levels_[level - 1];
    const bool cleared = Progress::isCleared(bits, level);
    const bool open = Progress::canChoose(bits, level);
    b.object->getComponent<hh::Image>()->setColor(cleared ? palette::go
                                                          : (open ? palette::choice : kLocked));
    b.status->setText(cleared ? "cleared" : (open ? "not cleared" : "locked"));
  }
}

void LevelChoice::open() {
  refresh();
  panel_->setActive(true);
}

void LevelChoice::close() {
  panel_->setActive(false);
}

bool LevelChoice::isOpen() const {
  return panel_->activeSelf();
}

bool LevelChoice::choose(int level) {
  if (Fade::IsFading(world()) || !Progress::choose(world(), level)) return false;
  Fade::LoadScene(world(), kPlayScene);
  return true;
}

}  // namespace handhold
