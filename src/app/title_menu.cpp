#include "app/title_menu.h"

#include <memory>
#include <stdexcept>
#include <utility>

#include "engine/assets/loader.h"
#include "engine/core/world.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "fade/fade.h"

namespace handhold {
namespace {

std::vector<TitleButton>& registeredButtons() {
  static std::vector<TitleButton> buttons;
  return buttons;
}

void openOnClick(hh::EventTrigger& button, std::string scene) {
  auto entry = std::make_shared<hh::EventTrigger::Entry>();
  entry->eventID = hh::EventType::PointerClick;
  entry->callback.push_back([scene, &world = button.world()](const hh::PointerEventData&) {
    // The fade's overlay takes further presses, so a double tap opens the scene once.
    Fade::LoadScene(world, scene);
  });
  button.triggers.push_back(entry);
}

}  // namespace

void TitleMenu::setButtons(std::vector<TitleButton> buttons) {
  registeredButtons() = std::move(buttons);
}

void TitleMenu::onCreate() {
  std::shared_ptr<const hh::Template> look = hh::assets::loadTemplate(buttonTemplate);
  float y = firstButtonY;
  for (const TitleButton& entry : registeredButtons()) {
    hh::SceneObject& button = hh::assets::instantiate(world(), *look);
    button.setName(entry.label + "Button");
    button.transform().setParent(&transform(), false);
    auto* rect = button.getComponent<hh::RectTransform>();
    auto* trigger = button.getComponent<hh::EventTrigger>();
    if (!rect || !trigger)
      throw std::invalid_argument(buttonTemplate + " needs a RectTransform and an EventTrigger");
    rect->anchoredPosition.y = y;
    y -= buttonSpacing;
    if (auto* image = button.getComponent<hh::Image>()) image->setColor(entry.color);
    auto labels = button.getComponentsInChildren<hh::Text>();
    if (!labels.empty()) labels.front()->setText(entry.label);
    openOnClick(*trigger, entry.scene);
  }
}

bool TitleMenu::handleBack(hh::World& world) {
  if (Fade::IsFading(world)) return true;
  if (world.scenes().activeName() == sceneName) return false;
  Fade::LoadScene(world, sceneName);
  return true;
}

}  // namespace handhold
