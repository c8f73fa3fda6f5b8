/*
 * Labels the button from a fresh read of the sound setting, then on each click flips the value
 * Sounds holds for the world.
 */
#include "app/sound_toggle.h"

#include <memory>

#include "app/sounds.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/graphic.h"

namespace handhold {

void SoundToggle::onStart() {
  show(Sounds::loadSetting(world()));
  auto entry = std::make_shared<hh::EventTrigger::Entry>();
  entry->eventID = hh::EventType::PointerClick;
  entry->callback.push_back([this](const hh::PointerEventData&) {
    bool on = !Sounds::isOn(world());
    // Comes before the tap sound, because Sounds::play checks the setting as it stands then.
    Sounds::setOn(world(), on);
    show(on);
    Sounds::play(world(), Sounds::Effect::ButtonTap);  // heard only when it just came on
  });
  object().getComponent<hh::EventTrigger>()->triggers.push_back(entry);
}

void SoundToggle::show(bool on) {
  label->setText(on ? onText : offText);
}

}  // namespace handhold
