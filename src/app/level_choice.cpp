/*
 * Builds the title's level button, its progress lines and the panel where a level is chosen.
 * Everything is created once and hidden; opening the panel fills it again from the stored
 * progress, and closing only hides it. A chosen level is stored through Progress, if it is not the
 * stored one already, and then the play scene is loaded through a fade. The rule for which levels
 * may be chosen is shared by the buttons' colours and words.
 */
#include "app/level_choice.h"

#include <cmath>
#include <cstdio>

#include "app/best_climbs.h"
#include "app/ghost_setting.h"
#include "app/progress.h"
#include "app/safe_area.h"
#include "app/scene_loader.h"
#include "app/star_times.h"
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

LevelChoice::ClearedState LevelChoice::clearedState(hh::World& world, int level) {
  const std::optional<BestClimbs::Best> best = BestClimbs::read(world, level);
  // A level can be cleared with no best to read; it then shows the plain word and no stars.
  if (!best) return {"cleared", 0};
  const auto lines = StarTimes::forLevel(level);
  return {BestClimbs::secondsText(best->steps), lines ? StarTimes::stars(best->steps, *lines) : 0};
}

std::string LevelChoice::ghostsText(bool on) {
  return on ? "Ghosts: on" : "Ghosts: off";
}

std::string LevelChoice::bestText(float metres) {
  // Written as a negation so that a NaN gives no text either, as zero and negative heights do.
  if (!(metres > 0)) return "";
  char buf[48];
  // Rounded down to a tenth, so the text never claims more than was reached: 12.38 becomes 123
  // tenths and shows 12.3, where the format alone would round it to 12.4.
  std::snprintf(buf, sizeof buf, "Best jump: %.1f m", std::floor(metres * 10) / 10);
  return buf;
}

void LevelChoice::onCreate() {
  using ui_build::Box;
  hh::SceneObject& here = object();
  ui_build::button(here, "LevelsButton", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, buttonY}, {640, 150}},
                   "Levels", palette::choice, [this] { open(); });
  progress_ = &ui_build::label(here, "Progress",
                               {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, buttonY - 115}, {900, 70}}, "", 44,
                               {0.9f, 0.9f, 0.95f, 1});
  best_ = &ui_build::label(here, "BestJump",
                           {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, buttonY - 175}, {900, 70}}, "", 44,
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
                     {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {860, 1640}}, &palette::card)
          .object();
  ui_build::label(card, "Title", {{0.5f, 1}, {0.5f, 1}, {0, -110}, {800, 120}}, "Choose a level",
                  80, palette::ink);
  for (int level = 1; level <= Progress::kLevels; ++level) {
    // Rows step down by 185 and are 150 high, which leaves a gap of 35: level 1 sits at 375, level
    // 2 at 190.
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
    StarRow stars = StarRow::make(b.object(), {{1, 0.5f}, {1, 0.5f}, {-115, 0}, {160, 48}});
    // Pushed in level order, so level n is entry n - 1, which refresh() relies on.
    levels_.push_back({&b.object(), &status, stars});
  }
  hh::EventTrigger& ghosts =
      ui_build::button(card, "GhostsButton", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, -520}, {520, 100}},
                       "", palette::back, [this] {
                         // Flips the stored value rather than the label's, so the button follows
                         // the setting even if it was changed elsewhere.
                         const bool on = !GhostSetting::isOn();
                         GhostSetting::setOn(world(), on);
                         ghosts_->setText(ghostsText(on));
                       });
  ghosts_ = ghosts.object().getComponentsInChildren<hh::Text>().front();
  ghosts_->setFontSize(48);
  ui_build::button(card, "BackButton", {{0.5f, 0}, {0.5f, 0}, {0, 120}, {420, 130}}, "Back",
                   palette::back, [this] { close(); });
  panel_->setActive(false);
  // Needs the labels and every level's entry made above. The ghosts' label stays empty until the
  // panel is opened.
  refresh();
}

void LevelChoice::refresh() {
  // With no cleared bits to read, every level counts as not cleared.
  const int32_t bits = Progress::readCleared().value_or(0);
  const int next = SceneLoader::playLevel();
  progress_->setText(progressText(Progress::clearedCount(bits)));
  best_->setText(bestText(Progress::readBestHeight()));
  for (int level = 1; level <= Progress::kLevels; ++level) {
    LevelButton& b = levels_[level - 1];
    // Three cases follow: cleared, open but not cleared, and locked. The next level counts as open
    // even when the cleared bits alone would lock it.
    const bool cleared = Progress::isCleared(bits, level);
    const bool open = canChoose(bits, level, next);
    const bool isNext = level == next;
    b.object->getComponent<hh::Image>()->setColor(cleared ? palette::go
                                                          : (open ? palette::choice : kLocked));
    // A best is looked up only for a cleared level; the others get an empty state with no stars.
    const ClearedState state = cleared ? clearedState(world(), level) : ClearedState{};
    const std::string word = cleared ? state.text : (open ? "not cleared" : "locked");
    // The next level says so whatever its case: "next" when not cleared, or its time followed by
    // ", next" when it is.
    b.status->setText(!isNext ? word : (cleared ? word + ", next" : "next"));
    // The stars take the right end; the time sits left of them.
    b.status->rectTransform().setOffsetMax({state.stars ? -220.0f : -40.0f, 0});
    b.stars.show(state.stars);
  }
}

void LevelChoice::open() {
  // Filled again at each opening, as the stored progress may have changed since the last time.
  refresh();
  // Read when the panel opens, not with the title: a start reads no key it does not show.
  ghosts_->setText(ghostsText(GhostSetting::isOn()));
  panel_->setActive(true);
}

void LevelChoice::close() {
  panel_->setActive(false);
}

bool LevelChoice::isOpen() const {
  return panel_->activeSelf();
}

bool LevelChoice::canChoose(int32_t clearedBits, int level, int next) {
  return Progress::canChoose(clearedBits, level) || level == next;
}

bool LevelChoice::choose(int level) {
  // A second press during the fade is refused here, before it could store another level than the
  // one being loaded.
  if (Fade::IsFading(world())) return false;
  // The next level is stored as "PlayLevel" already: Climb's own level, played as Climb plays it.
  if (level != SceneLoader::playLevel() && !Progress::choose(world(), level)) return false;
  // Reached only when the stored level is the chosen one or Progress accepted the choice;
  // otherwise the player stays on the panel.
  Fade::LoadScene(world(), kPlayScene);
  return true;
}

}  // namespace handhold
