// Where the renderer draws besides the window: the light's depth map, its own (multisampled or
// smoothed) frame, and a single-sample copy for reading the frame back. Internal to the render
// layer (gl_renderer.cpp).
//
//   ShadowMap          the light's depth texture and its framebuffer
//   FrameTarget        an off-window frame, resolved into a texture or sampled by the resolve
//   ReadbackTarget     a resolved copy of a multisampled window, for readPixels
//   windowColorFormat  the window's colour format as a renderbuffer format
#pragma once

#include <GLES3/gl3.h>
#if !defined(__EMSCRIPTEN__) && !defined(__ANDROID__)
// Multisampled textures (ES 3.1), which the desktop's libraries have; WebGL 2 has none.
#include <GLES3/gl31.h>
#define HANDHOLD_GL_SAMPLED_TARGETS 1
#endif

namespace hh::render::gl {

// The light's depth map; a 1x1 stand-in until a scene asks for shadows, so the shadow sampler
// always has a depth texture to point at (WebGL checks that on every draw).
struct ShadowMap {
  GLuint texture = 0, fbo = 0;
  int size = 0;

  void create() {
    glGenTextures(1, &texture);
    allocate(1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  void allocate(int s) {
    size = s;
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, s, s, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_SHORT, nullptr);
  }
  void destroy() {
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &texture);
  }
};

// Where a frame is drawn when the window's own framebuffer will not do: multisampled colour
// resolved into a texture, or the texture itself for the smoothing pass; either way the
// texture is then copied into the window. Where the context samples multisampled textures
// (ES 3.1), the multisampled colour is such a texture instead, averaged straight into the
// window by a pass of our own. RGBA8 throughout, so no resolve depends on the window's format.
struct FrameTarget {
  GLuint fbo = 0, msColor = 0, depth = 0;  // drawn into
  GLuint resolveFbo = 0, texture = 0;      // read by the copy into the window
  int samples = 0, width = 0, height = 0;
  // The multisampled colour is msColor as a texture (GL_TEXTURE_2D_MULTISAMPLE), read by the
  // resolve pass; no resolveFbo or texture then. Cleared when the context will not make one.
  bool sampledTexture = false;

  // Drawing goes to the target from here; false when it cannot be made at this size.
  bool bind(int w, int h) {
    if (w != width || h != height) {
      destroy();
      bool ok = samples >= 2 && sampledTexture && makeSampled(w, h);
      if (!ok && sampledTexture) {
        destroy();
        sampledTexture = false;
      }
      if (!ok) ok = make(w, h);
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      if (!ok) {
        destroy();
        return false;
      }
      width = w, height = h;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    return true;
  }
  // The multisamples averaged into the texture (the resolve pass does it for a sampled one).
  void resolve() {
    if (fbo == resolveFbo || sampledTexture) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  void destroy() {
    if (fbo && fbo != resolveFbo) glDeleteFramebuffers(1, &fbo);
    if (resolveFbo) glDeleteFramebuffers(1, &resolveFbo);
    if (msColor && sampledTexture) glDeleteTextures(1, &msColor);
    if (msColor && !sampledTexture) glDeleteRenderbuffers(1, &msColor);
    if (depth) glDeleteRenderbuffers(1, &depth);
    if (texture) glDeleteTextures(1, &texture);
    fbo = msColor = depth = resolveFbo = texture = 0;
    width = height = 0;
  }

 private:
  // A texture for the copy, and multisampled renderbuffers blitted into it (or, without
  // samples, the texture drawn into directly).
  bool make(int w, int h) {
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &resolveFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    if (samples >= 2) {
      glGenFramebuffers(1, &fbo);
      glGenRenderbuffers(1, &msColor);
      glBindRenderbuffer(GL_RENDERBUFFER, msColor);
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
      glBindRenderbuffer(GL_RENDERBUFFER, depth);
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
      glBindFramebuffer(GL_FRAMEBUFFER, fbo);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColor);
    } else {
      glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
      fbo = resolveFbo;
    }
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    return ok && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }
  // Multisampled colour as a texture, with a multisampled depth renderbuffer.
  bool makeSampled(int w, int h) {
#ifdef HANDHOLD_GL_SAMPLED_TARGETS
    while (glGetError() != GL_NO_ERROR) {
    }
    glGenTextures(1, &msColor);
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, msColor);
    glTexStorage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, samples, GL_RGBA8, w, h, GL_TRUE);
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D_MULTISAMPLE, msColor,
                           0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    return glGetError() == GL_NO_ERROR &&
           glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
#else
    (void)w, (void)h;
    return false;
#endif
  }
};

// A single-sample copy of a multisampled window, for reading the frame back: reading the
// window itself gives one sample per pixel on some drivers (Mesa), not what the player sees.
struct ReadbackTarget {
  GLuint fbo = 0, color = 0;
  GLenum format = 0;  // the window's, as a resolve needs; 0: read the window as it is
  int width = 0, height = 0;

  // Binds the copy for reading; false when it cannot be made.
  bool resolveWindow(int w, int h) {
    if (!format) return false;
    if (w != width || h != height) {
      if (!fbo) {
        glGenFramebuffers(1, &fbo);
        glGenRenderbuffers(1, &color);
      }
      glBindRenderbuffer(GL_RENDERBUFFER, color);
      glRenderbufferStorage(GL_RENDERBUFFER, format, w, h);
      glBindFramebuffer(GL_FRAMEBUFFER, fbo);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
      bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      if (!ok) {
        format = 0;
        return false;
      }
      width = w, height = h;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    if (glGetError() != GL_NO_ERROR) {
      format = 0;  // the driver would not resolve into it: plain reads from now on
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      return false;
    }
    return true;
  }
  void destroy() {
    if (!fbo) return;
    glDeleteFramebuffers(1, &fbo);
    glDeleteRenderbuffers(1, &color);
  }
};

// The window's colour format as a renderbuffer format, 0 for one a resolve could not match.
inline GLenum windowColorFormat() {
  GLint r = 0, g = 0, b = 0, a = 0;
  glGetIntegerv(GL_RED_BITS, &r);
  glGetIntegerv(GL_GREEN_BITS, &g);
  glGetIntegerv(GL_BLUE_BITS, &b);
  glGetIntegerv(GL_ALPHA_BITS, &a);
  if (r == 8 && g == 8 && b == 8) return a == 8 ? GL_RGBA8 : a == 0 ? GL_RGB8 : 0;
  if (r == 5 && g == 6 && b == 5 && a == 0) return GL_RGB565;
  return 0;
}

}  // namespace hh::render::gl
