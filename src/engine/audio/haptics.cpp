#include "engine/audio/haptics.h"

#include <SDL.h>

#include <algorithm>
#include <string>

#include "engine/platform/log.h"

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
    SDL_HapticClose(haptic_);
    SDL_QuitSubSystem(SDL_INIT_HAPTIC);
  }
  void vibrate(float strength, int milliseconds) override {
    SDL_HapticRumblePlay(haptic_, std::clamp(strength, 0.0f, 1.0f),
                         static_cast<Uint32>(std::max(0, milliseconds)));
  }

 private:
  SDL_Haptic* haptic_;
};

// The first haptic device that can rumble; Android's SDL lists the phone's vibrator as one.
SDL_Haptic* openRumble() {
  for (int i = 0; i < SDL_NumHaptics(); ++i) {
    SDL_Haptic* h = SDL_HapticOpen(i);
    if (!h) continue;
    if (SDL_HapticRumbleSupported(h) == SDL_TRUE && SDL_HapticRumbleInit(h) == 0) return h;
    SDL_HapticClose(h);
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
  if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) {
    log::debug(std::string("no vibration: ") + SDL_GetError());
    return nullptr;
  }
  if (SDL_Haptic* h = openRumble()) return std::make_unique<RumbleVibrator>(h);
  SDL_QuitSubSystem(SDL_INIT_HAPTIC);
  return nullptr;
#endif
}

void setVibrator(std::unique_ptr<Vibrator> vibrator) {
  currentVibrator() = std::move(vibrator);
}

void vibrate(float strength, int milliseconds) {
  if (Vibrator* v = currentVibrator().get()) v->vibrate(strength, milliseconds);
}

bool hasVibrator() {
  return currentVibrator() != nullptr;
}

}  // namespace hh::haptics
