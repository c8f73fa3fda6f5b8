#include "engine/platform/sdl_library.h"

#include <stdexcept>
#include <string>

#if defined(__EMSCRIPTEN__) || defined(__ANDROID__)
#define HH_SDL_LINKED 1
#else
#include <dlfcn.h>
#endif

namespace hh::sdl {
namespace {

bool gOpened = false;

#ifdef HH_SDL_LINKED
Api load() {
  Api api;
#define HH_SDL_TAKE(name) api.name = &::SDL_##name;
  HH_SDL_WINDOW_FUNCTIONS(HH_SDL_TAKE)
  // Left null in the browser, where nothing calls them, so SDL's sound code stays out of the
  // download.
#ifndef __EMSCRIPTEN__
  HH_SDL_SOUND_FUNCTIONS(HH_SDL_TAKE)
#endif
#undef HH_SDL_TAKE
  return api;
}
#else
// The run-time library's name, the one its package installs (libsdl2-2.0-0 on Debian).
constexpr const char* kLibrary = "libSDL2-2.0.so.0";

std::runtime_error cannotOpen(const std::string& why) {
  return std::runtime_error(std::string("cannot open SDL 2 (") + kLibrary + "): " + why);
}

Api load() {
  // Never closed: SDL's threads and exit handlers outlive any one window.
  void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!library) throw cannotOpen(dlerror());
  Api api;
#define HH_SDL_FIND(name)                                                        \
  api.name = reinterpret_cast<decltype(api.name)>(dlsym(library, "SDL_" #name)); \
  if (!api.name) throw cannotOpen("it has no SDL_" #name);
  HH_SDL_FUNCTIONS(HH_SDL_FIND)
#undef HH_SDL_FIND
  return api;
}
#endif

}  // namespace

const Api& api() {
  // A failed open throws out of the initialiser, so the next call tries again.
  static const Api loaded = [] {
    Api a = load();
    gOpened = true;
    return a;
  }();
  return loaded;
}

bool opened() {
  return gOpened;
}

}  // namespace hh::sdl
