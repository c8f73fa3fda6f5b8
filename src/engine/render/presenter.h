// What the runtime needs of a window: input, drawing, screenshots. The render layer makes
// the real one; a headless run has none.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/pointer.h"
#include "engine/core/world.h"

namespace hh {

class World;

// What the window saw during one frame.
struct InputFrame {
  std::vector<PointerEvent> pointer;  // in order, each at its time in the world's input time
  bool back = false;                  // Escape on desktop, the back button on a phone
  bool focusLost = false;             // the window lost focus or the app went to the background
  bool quit = false;                  // the window was closed
};

// How edges are smoothed. Auto: the context's multisampling where offered (in a browser and on a
// phone; a desktop window does not ask for it), else a multisampled target of the renderer's
// own, else a smoothing pass over the finished frame. The others force one way (tests, a phone
// that is slow at one of them).
enum class Antialias { Auto, OwnTarget, Filter, Off };

struct WindowOptions {
  int width = 0;
  int height = 0;
  std::string title;
  Antialias antialias = Antialias::Auto;
};

class Presenter {
 public:
  virtual ~Presenter() = default;
  // Drains window events into the frame's input. An event's time within the frame is read
  // back from its age, for a frame of `frameSeconds` that ends now.
  virtual void pollInput(World& world, InputFrame& input, float frameSeconds) = 0;
  // Draws cameras then canvases, and reads the pixels back when a screenshot is armed.
  virtual void draw(World& world) = 0;
  virtual void present() = 0;
  // Writes a PNG of the last drawn frame; false with a message on failure.
  virtual bool saveScreenshot(const std::string& path, std::string& error) = 0;
  // Screen size in pixels (the drawable, which may differ from the window on high-DPI).
  virtual int width() const = 0;
  virtual int height() const = 0;
  // Pixels per density-independent unit, and the edges the device may hide, in pixels.
  virtual float density() const { return 1; }
  virtual Insets safeArea() const { return {}; }
};

// Opens the game window; throws std::runtime_error when no window or GL context can be made.
std::unique_ptr<Presenter> createWindowPresenter(const WindowOptions& options);

}  // namespace hh
