/*
 * Keeps one current vibrator for the process and opens the kind the platform offers. openVibrator
 * starts SDL's haptic subsystem and searches for a device that rumbles; the object it returns then
 * owns both the device and that subsystem start. setVibrator installs the result, and vibrate
 * forwards to it or does nothing when there is none.
 */
#include "engine/audio/haptics.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/platform/log.h"
#include "engine/platform/sdl_library.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// Browsers without the vibration call (desktop Safari, Firefox) just skip it.
// clang-format off: the body is JavaScript, kept as written
EM_JS(void, hh_web_vibrate, (int milliseconds), {
  if (typeof navigator != 'undefined' && navigator.vibrate) navigator.vibrate(milliseconds);
});
// clang-format on
// clang-format off
EM_JS(int, hh_web_can_vibrate, (), {
  return (typeof navigator != 'undefined' && typeof navigator.vibrate == 'function') ? 1 : 0;
});
// clang-format on
#endif

namespace hh::haptics {
namespace {

std::unique_ptr<Vibrator>& currentVibrator() {
  static std::unique_ptr<Vibrator> vibrator;
  return vibrator;
}

#ifdef __EMSCRIPTEN__
class WebVibrator final : public Vibrator {
 public:
  void vibrate(float, int milliseconds) override { hh_web_vibrate(milliseconds); }
};
#else
class RumbleVibrator final : public Vibrator {
 public:
  explicit RumbleVibrator(SDL_Haptic* haptic) : haptic_(haptic) {}
  ~RumbleVibrator() override {
    // The device is closed while its subsystem is still running, hence this order.
    sdl_.HapticClose(haptic_);
    sdl_.QuitSubSystem(SDL_INIT_HAPTIC);
  }
  void vibrate(float strength, int milliseconds) override {
    // A negative time becomes 0 before the cast; -1 as a Uint32 would be 4294967295, which SDL
    // takes as endless.
    sdl_.HapticRumblePlay(haptic_, std::clamp(strength, 0.0f, 1.0f),
                          static_cast<Uint32>(std::max(0, milliseconds)));
  }

 private:
  const sdl::Api& sdl_ = sdl::api();
  SDL_Haptic* haptic_;
};

// The first haptic device that can rumble; Android's SDL lists the phone's vibrator as one.
SDL_Haptic* openRumble() {
  for (int i = 0; i < sdl::api().NumHaptics(); ++i) {
    SDL_Haptic* h = sdl::api().HapticOpen(i);
    if (!h) continue;
    // SDL requires a successful HapticRumbleInit before HapticRumblePlay, so a device that fails
    // it is closed and the next one tried.
    if (sdl::api().HapticRumbleSupported(h) == SDL_TRUE && sdl::api().HapticRumbleInit(h) == 0)
      return h;
    sdl::api().HapticClose(h);
  }
  return nullptr;
}
#endif

}  // namespace

std::unique_ptr<Vibrator> openVibrator() {
#ifdef __EMSCRIPTEN__
  if (!hh_web_can_vibrate()) return nullptr;
  return std::make_unique<WebVibrator>();
#else
  try {
    if (sdl::api().InitSubSystem(SDL_INIT_HAPTIC) != 0) {
      log::debug(std::string("no vibration: ") + sdl::api().GetError());
      return nullptr;
    }
  } catch (const std::runtime_error& e) {
    log::debug(std::string("no vibration: ") + e.what());
    return nullptr;
  }
  // From here the RumbleVibrator closes h and quits the subsystem in its destructor.
  if (SDL_Haptic* h = openRumble()) return std::make_unique<RumbleVibrator>(h);
  // No RumbleVibrator exists to do it, so the successful InitSubSystem above is balanced here.
  sdl::api().QuitSubSystem(SDL_INIT_HAPTIC);
  return nullptr;
#endif
}

void setVibrator(std::unique_ptr<Vibrator> vibrator) {
  // Destroys the previous vibrator, which releases its device; the new one was already open by
  // then.
  currentVibrator() = std::move(vibrator);
}

void vibrate(float strength, int milliseconds) {
  if (Vibrator* v = currentVibrator().get()) v->vibrate(strength, milliseconds);
}

bool hasVibrator() {
  return currentVibrator() != nullptr;
}

}  // namespace hh::haptics
