// Short vibrations: SDL's haptic rumble where a device offers it (a phone's vibrator), the
// browser's vibration call in a web build, nothing elsewhere or in a headless run.
#pragma once

#include <memory>

namespace hh::haptics {

class Vibrator {
 public:
  virtual ~Vibrator() = default;
  // strength from 0 to 1 (a browser has only on and off).
  virtual void vibrate(float strength, int milliseconds) = 0;
};

// The platform's vibrator, or null when there is none.
std::unique_ptr<Vibrator> openVibrator();
// Replaces the current vibrator (null: none).
void setVibrator(std::unique_ptr<Vibrator> vibrator);
// Vibrates the current vibrator, if any.
void vibrate(float strength, int milliseconds);
// Whether there is a current vibrator.
bool hasVibrator();

}  // namespace hh::haptics
