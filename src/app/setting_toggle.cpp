/*
 * Serves two settings with one component, the setting string choosing which functions of Sounds it
 * calls. At start it checks that string, labels the button from a fresh read of the store and adds
 * the click handler.
 */
#include "app/setting_toggle.h"

#include <memory>
#include <stdexcept>

#include "app/sounds.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/graphic.h"

namespace handhold {

std::string SettingToggle::text(const std::string& setting, bool on) {
  return std::string(setting == "vibration" ? "Vibration" : "Sound") + (on ? ": on" : ": off");
}

bool SettingToggle::stored() const {
  return setting == "vibration" ? Sounds::loadVibrationSetting(world())
                                : Sounds::loadSetting(world());
}

void SettingToggle::store(bool on) const {
  if (setting == "vibration")
    Sounds::setVibrationOn(world(), on);
  else
    Sounds::setOn(world(), on);
}

void SettingToggle::onStart() {
  // Must come first: text, stored and store take every name but "vibration" for sound, so a
  // misspelt one would switch the wrong setting.
  if (setting != "sound" && setting != "vibration")
    throw std::invalid_argument("setting must be \"sound\" or \"vibration\", not \"" + setting +
                                "\"");
  label->setText(text(setting, stored()));
  auto entry = std::make_shared<hh::EventTrigger::Entry>();
  entry->eventID = hh::EventType::PointerClick;
  entry->callback.push_back([this](const hh::PointerEventData&) {
    // Flips the value held for the world, not the stored one, so the switch still works after a
    // failed write.
    const bool on =
        !(setting == "vibration" ? Sounds::vibrationOn(world()) : Sounds::isOn(world()));
    store(on);
    label->setText(text(setting, on));
    Sounds::play(world(), Sounds::Effect::ButtonTap);  // heard only while sound is on
  });
  object().getComponent<hh::EventTrigger>()->triggers.push_back(entry);
}

}  // namespace handhold
