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

// How a frame of one size is drawn: the way its edges are smoothed there, and its samples.
struct FrameSetting {
  int width = 0, height = 0;
  Antialias way = Antialias::Off;  // Auto stands for the context's own multisampling
  // Per pixel: the context's multisampling, else the renderer's own resolved target's; 0
  // without either.
  int samples = 0;
};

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

  // The setting of frames of this size, chosen when the size changes and kept until it changes
  // again: the way asked for at construction where it can be had at this size, else the next
  // that can (the own target, the smoothing pass, plain drawing), its target made for it.
  const FrameSetting& frameAt(int width, int height);
  // Draws a frame of the setting frameAt gave last into the window; returns the draw calls
  // made. Changes no setting; std::logic_error for a setting frameAt did not give last.
  int draw(const DrawList& list, const FrameSetting& frame);
  // That frame's pixels as the window shows them, RGBA, bottom row first.
  void readPixels(const FrameSetting& frame, std::vector<unsigned char>& out);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace hh::render
