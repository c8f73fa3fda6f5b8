// Replays a DrawList with OpenGL ES 3.0 on the current context. Internal to the render layer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/render/draw_list.h"
#include "engine/render/presenter.h"

namespace hh::render {

// Whether a window for this way should ask its context for multisampling: Auto in a browser
// (WebGL's antialias) and on a phone. A desktop window asks for none and the renderer
// multisamples into a target of its own, which looks the same: a multisampled context costs
// Mesa's software rasteriser two blits whose shaders it compiles afresh at every start
// (~50 ms before the first frame), where our own pass comes from its shader cache.
bool asksContextSamples(Antialias antialias);

class GlRenderer {
 public:
  // Needs a current ES 3.0 context; throws std::runtime_error when the shaders do not build.
  // Auto takes the context's multisampling when it has some; a way that cannot be had here
  // falls back to the next: the own target (a multisampled texture the renderer averages
  // itself where the context has them, ES 3.1; else renderbuffers it blits), the smoothing
  // pass, plain drawing.
  explicit GlRenderer(Antialias antialias = Antialias::Auto);
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  // Draws into the bound framebuffer of the given size; returns the draw calls made.
  int draw(const DrawList& list, int width, int height);
  // Samples per pixel of the frames drawn: the context's multisampling, else the renderer's
  // own resolved target's; 0 without either.
  int samples() const;
  // The way edges are smoothed in the frames drawn (Auto stands for the context's own).
  Antialias antialias() const;
  // The last frame's pixels as the window shows them, RGBA, bottom row first.
  void readPixels(int width, int height, std::vector<unsigned char>& out);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace hh::render
