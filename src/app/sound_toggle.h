// The title's sound switch: a button on its own object whose label shows the stored setting
// and whose click flips it.
#pragma once

#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace hh {
class Text;
}

namespace handhold {

class SoundToggle : public hh::Component {
 public:
  hh::Ref<hh::Text> label;

  void onStart() override;

  static constexpr const char* onText = "Sound: on";
  static constexpr const char* offText = "Sound: off";

 private:
  void show(bool on);
};

}  // namespace handhold
