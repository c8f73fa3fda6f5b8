// Built into the browser's SDL2 (scripts/build-web.sh) in place of two parts the game never
// uses there, which its download would otherwise carry: the game draws everything with GL, so
// SDL's software blitters (surface to surface, some 200 kB of code) and its run-length encoded
// surfaces are left out, and SDL's GL entry points are named here instead of by emscripten's
// table of every WebGL function.
#include <EGL/egl.h>
#include <GLES3/gl3.h>
#include <SDL_surface.h>  // before the RLE header, which needs it
#include <string.h>

#include "SDL_RLEaccel_c.h"
#include "SDL_blit.h"

int SDL_CalculateBlit(SDL_Surface* surface) {
  (void)surface;
  return SDL_SetError("this build of SDL has no software blits");
}

int SDL_RLESurface(SDL_Surface* surface) {
  (void)surface;
  return SDL_SetError("this build of SDL has no RLE surfaces");
}

// No surface is ever encoded, so none is decoded.
void SDL_UnRLESurface(SDL_Surface* surface, int recode) {
  (void)surface;
  (void)recode;
}

// What SDL itself asks for (extension checks, SDL_GL_GetAttribute); the game calls GL directly.
__eglMustCastToProperFunctionPointerType eglGetProcAddress(const char* name) {
  static const struct {
    const char* name;
    __eglMustCastToProperFunctionPointerType function;
  } known[] = {
      {"glBindFramebuffer", (__eglMustCastToProperFunctionPointerType)glBindFramebuffer},
      {"glGetError", (__eglMustCastToProperFunctionPointerType)glGetError},
      {"glGetFramebufferAttachmentParameteriv",
       (__eglMustCastToProperFunctionPointerType)glGetFramebufferAttachmentParameteriv},
      {"glGetIntegerv", (__eglMustCastToProperFunctionPointerType)glGetIntegerv},
      {"glGetString", (__eglMustCastToProperFunctionPointerType)glGetString},
      {"glGetStringi", (__eglMustCastToProperFunctionPointerType)glGetStringi},
  };
  for (size_t i = 0; i < sizeof known / sizeof known[0]; ++i) {
    if (strcmp(known[i].name, name) == 0) return known[i].function;
  }
  return NULL;
}
