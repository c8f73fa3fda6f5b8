#include "app/title_menu.h"

#include "engine/core/world.h"
#include "engine/ui/event_trigger.h"
#include "fade/fade.h"

namespace handhold {
namespace {

constexpr const char* kTitleScene = "Title";

void openOnClick(hh::EventTrigger& button, std::string scene) {
  auto entry = std::make_shared<hh::EventTrigger::Entry>();
  entry->eventID = hh::EventType::PointerClick;
  entry->callback.push_back([scene](const hh::PointerEventData&) {
    // The fade's overlay takes further presses, so a double tap opens the scene once.
    Fade::LoadScene(scene);
  });
  button.triggers.push_back(entry);
}

}  // namespace

void TitleMenu::onStart() {
  openOnClick(*gripButton, "GripPlay");
  openOnClick(*jumpButton, "JumpPlay");
}

bool TitleMenu::handleBack() {
  if (Fade::IsFading()) return true;
  hh::World& world = hh::World::current();
  if (world.scenes().activeName() == kTitleScene) return false;
  Fade::LoadScene(kTitleScene);
  return true;
}

}  // namespace handhold
