// The game window: SDL2 with an OpenGL ES 3.0 context, drawing the world's cameras and
// canvases. createWindowPresenter (presenter.h) opens it.
#pragma once

#include "engine/render/presenter.h"

namespace hh {

// From now on every drawn frame is read back before the swap, so saveScreenshot can write it.
// No effect on a presenter that is not the game window.
void keepFramesForScreenshot(Presenter& presenter);

// Draw calls of the last drawn frame (0 before the first), and how many objects it drew.
struct FrameStats {
  int drawCalls = 0;
  int meshes = 0;
  int uiQuads = 0;
  int samples = 0;                       // multisampling in use (0: none)
  Antialias antialias = Antialias::Off;  // Auto: the context's own multisampling
};
FrameStats lastFrameStats(const Presenter& presenter);

}  // namespace hh
