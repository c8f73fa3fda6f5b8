// A switch of the title's settings row (sound, vibration): a button on its own object whose
// label shows the stored setting and whose click flips it.
#pragma once

#include <string>

#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace hh {
class Text;
}

namespace handhold {

class SettingToggle : public hh::Component {
 public:
  hh::Ref<hh::Text> label;
  std::string setting = "sound";  // "sound" or "vibration"

  void onStart() override;

  // The label for a setting's state: "Sound: on", "Vibration: off".
  static std::string text(const std::string& setting, bool on);

 private:
  bool stored() const;
  void store(bool on) const;
};

}  // namespace handhold
