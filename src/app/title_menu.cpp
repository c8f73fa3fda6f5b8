/*
 * Fills the title with buttons from a list kept in the world's settings and decides what Back does
 * in each state of the game. onCreate() copies one template per list entry and gives each copy a
 * click that fades to its scene. handleBack() looks at a running fade first, then at the title,
 * then at the pause menu, and returns false only when nothing on the title is left to close.
 */
#include "app/title_menu.h"

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "app/level_choice.h"
#include "app/pause_menu.h"
#include "engine/assets/loader.h"
#include "engine/core/world.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "fade/fade.h"

namespace handhold {
namespace {

struct TitleButtons {
  std::vector<TitleButton> list;
};

void openOnClick(hh::EventTrigger& button, std::string scene) {
  auto entry = std::make_shared<hh::EventTrigger::Entry>();
  entry->eventID = hh::EventType::PointerClick;
  // The scene name is copied because the callback outlives this call; the world is held by
  // reference.
  entry->callback.push_back([scene, &world = button.world()](const hh::PointerEventData&) {
    // The fade's overlay takes further presses, so a double tap opens the scene once.
    Fade::LoadScene(world, scene);
  });
  button.triggers.push_back(entry);
}

}  // namespace

void TitleMenu::setButtons(hh::World& world, std::vector<TitleButton> buttons) {
  world.settings<TitleButtons>().list = std::move(buttons);
}

void TitleMenu::onCreate() {
  std::shared_ptr<const hh::Template> look = hh::assets::loadTemplate(buttonTemplate);
  float y = firstButtonY;
  for (const TitleButton& entry : world().settings<TitleButtons>().list) {
    hh::SceneObject& button = hh::assets::instantiate(world(), *look);
    button.setName(entry.label + "Button");
    button.transform().setParent(&transform(), false);
    auto* rect = button.getComponent<hh::RectTransform>();
    auto* trigger = button.getComponent<hh::EventTrigger>();
    // Both are used without a further check below, so a template lacking either stops here. The
    // image and the text are optional.
    if (!rect || !trigger)
      throw std::invalid_argument(buttonTemplate + " needs a RectTransform and an EventTrigger");
    rect->anchoredPosition.y = y;
    // With the default values the buttons sit at -60, -300, -540 and so on.
    y -= buttonSpacing;
    if (auto* image = button.getComponent<hh::Image>()) image->setColor(entry.color);
    auto labels = button.getComponentsInChildren<hh::Text>();
    if (!labels.empty()) labels.front()->setText(entry.label);
    openOnClick(*trigger, entry.scene);
  }
}

namespace {

// Back while a fade changes scenes: the title comes once the screen is covered, instead of the
// scene the fade was going to.
void backDuringFade(hh::World& world) {
  // The last fade found is taken as the newest, the one whose cover decides what happens.
  std::vector<Fade*> fades = world.findAll<Fade>();
  Fade* newest = fades.empty() ? nullptr : fades.back();
  // With no fade found, or one that is clearing or done, the scene change has already happened.
  const bool covered =
      !newest || newest->mode() == Fade::Mode::FadeIn || newest->mode() == Fade::Mode::End;
  if (!covered) {
    newest->AddOnFadeOutComplete([&world](Fade*) { world.scenes().load(TitleMenu::sceneName); });
    return;
  }
  // The new scene is already under the clearing cover.
  if (world.scenes().activeName() != TitleMenu::sceneName && fades.size() == 1)
    Fade::LoadScene(world, TitleMenu::sceneName);
}

}  // namespace

bool TitleMenu::handleBack(hh::World& world) {
  // Must come first: the checks below go by the active scene, which a fade may be about to
  // replace.
  if (Fade::IsFading(world)) {
    backDuringFade(world);
    return true;
  }
  if (world.scenes().activeName() == TitleMenu::sceneName) {
    LevelChoice* choice = world.findFirst<LevelChoice>();
    if (!choice || !choice->isOpen()) return false;
    choice->close();
    return true;
  }
  if (PauseMenu* menu = PauseMenu::of(world)) {
    menu->back();
    return true;
  }
  // A scene without a pause menu goes straight to the title.
  Fade::LoadScene(world, TitleMenu::sceneName);
  return true;
}

}  // namespace handhold
