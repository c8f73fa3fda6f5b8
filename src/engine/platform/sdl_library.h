// SDL 2, opened when a window, the sound or a vibrator first asks for it. Debian's SDL links
// its X11, Wayland, PulseAudio and ALSA back ends, some 55 libraries that take a start-up twice
// as long as the rest of it; a headless run (a test, a script) never loads them. Where SDL is
// part of the program (the browser, a phone) the same table points at the linked functions.
#pragma once

#include <SDL.h>

namespace hh::sdl {

// The functions the engine calls, without their SDL_ prefix: the window's and input's, then
// the sound's and vibration's, which the browser does without SDL (the page mixes and vibrates).
#define HH_SDL_WINDOW_FUNCTIONS(X) \
  X(CreateWindow)                  \
  X(DestroyWindow)                 \
  X(GL_CreateContext)              \
  X(GL_DeleteContext)              \
  X(GL_GetDrawableSize)            \
  X(GL_SetAttribute)               \
  X(GL_SetSwapInterval)            \
  X(GL_SwapWindow)                 \
  X(GetDisplayDPI)                 \
  X(GetDisplayUsableBounds)        \
  X(GetError)                      \
  X(GetTicks)                      \
  X(GetWindowDisplayIndex)         \
  X(GetWindowFlags)                \
  X(GetWindowPosition)             \
  X(GetWindowSize)                 \
  X(InitSubSystem)                 \
  X(PollEvent)                     \
  X(QuitSubSystem)                 \
  X(SetClipboardText)              \
  X(SetHint)

#define HH_SDL_SOUND_FUNCTIONS(X) \
  X(CloseAudioDevice)             \
  X(GetNumAudioDevices)           \
  X(HapticClose)                  \
  X(HapticOpen)                   \
  X(HapticRumbleInit)             \
  X(HapticRumblePlay)             \
  X(HapticRumbleSupported)        \
  X(LockAudioDevice)              \
  X(NumHaptics)                   \
  X(OpenAudioDevice)              \
  X(PauseAudioDevice)             \
  X(UnlockAudioDevice)

#define HH_SDL_FUNCTIONS(X) HH_SDL_WINDOW_FUNCTIONS(X) HH_SDL_SOUND_FUNCTIONS(X)

struct Api {
#define HH_SDL_POINTER(name) decltype(&::SDL_##name) name = nullptr;
  HH_SDL_FUNCTIONS(HH_SDL_POINTER)
#undef HH_SDL_POINTER
};

// SDL, opened on the first call and kept for the process. Throws std::runtime_error naming the
// library and what the system said when it cannot be opened or lacks one of the functions.
const Api& api();

// Whether this process has opened SDL (tests: a headless run must not).
bool opened();

}  // namespace hh::sdl
