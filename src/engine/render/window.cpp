// The SDL window and its GL context, as a Presenter. In this file:
//   WindowPresenter            the window, context and renderer, made and torn down
//   pollInput                  SDL's events, and a browser's timed touches, into pointer events
//                              at their own input times
//   draw, saveScreenshot       a frame on screen, and its pixels kept for a PNG
//   updateSize, updateDensityAndSafeArea   the drawable, pixel density and safe area
#include "engine/render/window.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

#include "engine/core/world.h"
#include "engine/platform/files.h"
#include "engine/platform/host.h"
#include "engine/platform/log.h"
#include "engine/platform/sdl_library.h"
#include "engine/render/draw_list.h"
#include "engine/render/font.h"
#include "engine/render/gl_renderer.h"
#include "stb_image_write.h"

namespace hh {

namespace {

class WindowPresenter final : public Presenter {
 public:
  explicit WindowPresenter(const WindowOptions& o) {
    // Mouse clicks arrive as touches, so one code path serves both; touches' synthetic mouse
    // events are dropped below.
    sdl_.SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "1");
    sdl_.SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
    // EGL on X11 as on phones, so the GLES library we link talks to the context SDL makes.
    sdl_.SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    sdl_.SetHint(SDL_HINT_ORIENTATIONS, "Portrait PortraitUpsideDown");
    // The back button reaches the game (InputFrame::back) instead of closing the activity.
    sdl_.SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    if (sdl_.InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
      throw std::runtime_error(std::string("no video: ") + sdl_.GetError());
    sdl_.GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    sdl_.GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    sdl_.GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    sdl_.GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    sdl_.GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // 4x multisampling where the context offers it and the renderer takes it (WebGL's
    // antialias); without it, the renderer multisamples into a target of its own.
    const bool askSamples = render::asksContextSamples(o.antialias);
    for (int samples : {askSamples ? 4 : 0, 0}) {
      sdl_.GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples ? 1 : 0);
      sdl_.GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
      window_ = sdl_.CreateWindow(
          o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height,
          SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
      if (window_) context_ = sdl_.GL_CreateContext(window_);
      if (context_ || samples == 0) break;
      sdl_.DestroyWindow(window_);
      window_ = nullptr;
    }
    if (!window_) fail("no window");
    if (!context_) fail("no OpenGL ES 3.0 context");
    // Adaptive vsync, else vsync; without either the runtime's frame pacing holds the rate.
    if (sdl_.GL_SetSwapInterval(-1) != 0) sdl_.GL_SetSwapInterval(1);
    updateSize();
    try {
      renderer_ = std::make_unique<render::GlRenderer>(o.antialias);
    } catch (const std::exception& e) {
      fail(e.what());
    }
    if (!fonts_.available()) log::error("text will not show: " + fonts_.error());
  }

  ~WindowPresenter() override {
    renderer_.reset();
    if (context_) sdl_.GL_DeleteContext(context_);
    if (window_) sdl_.DestroyWindow(window_);
    sdl_.QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }

  void pollInput(World& world, InputFrame& in, float frameSeconds) override {
    using Kind = PointerEvent::Kind;
    const bool multi = world.pointer().multiTouchEnabled;
    const Uint32 now = sdl_.GetTicks();
    const double frameStart = world.time().unscaledTime;  // the frame about to run
    SDL_Event e;
    while (sdl_.PollEvent(&e)) {
      // SDL stamps events in whole milliseconds as they arrive.
      const float age = static_cast<float>(now - e.common.timestamp) / 1000.0f;
      auto pointer = [&](Kind kind, Vec2 at) {
        position_ = at;
        in.pointer.push_back(
            {kind, at, frameStart + std::clamp(frameSeconds - age, 0.0f, frameSeconds)});
      };
      switch (e.type) {
        case SDL_QUIT:
          in.quit = true;
          break;
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
              e.window.event == SDL_WINDOWEVENT_RESIZED)
            updateSize();
          // A touch the system took away (a call, the app switcher) never lifts: cancel it.
          if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && !fingers_.empty()) {
            fingers_.clear();
            pointer(Kind::Cancel, position_);
          }
          if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
              e.window.event == SDL_WINDOWEVENT_MINIMIZED ||
              e.window.event == SDL_WINDOWEVENT_HIDDEN)
            in.focusLost = true;
          break;
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERBACKGROUND:
          in.focusLost = true;
          break;
        case SDL_KEYDOWN:
          if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) in.back = true;
          break;
        case SDL_FINGERDOWN: {
          Finger f{e.tfinger.touchId, e.tfinger.fingerId};
          if (!multi && !fingers_.empty()) break;  // only the first active touch counts
          const bool first = fingers_.empty();
          fingers_.insert(f);
          pointer(first ? Kind::Down : Kind::Move, fingerPixels(e.tfinger.x, e.tfinger.y));
          break;
        }
        case SDL_FINGERMOTION:
          if (fingers_.count({e.tfinger.touchId, e.tfinger.fingerId}))
            pointer(Kind::Move, fingerPixels(e.tfinger.x, e.tfinger.y));
          break;
        case SDL_FINGERUP:
          if (fingers_.erase({e.tfinger.touchId, e.tfinger.fingerId}))
            pointer(fingers_.empty() ? Kind::Up : Kind::Move,
                    fingerPixels(e.tfinger.x, e.tfinger.y));
          break;
        case SDL_MOUSEMOTION:
          // Hover only; presses come as touches. Touch-made mouse events are dropped.
          if (e.motion.which != SDL_TOUCH_MOUSEID && fingers_.empty())
            pointer(Kind::Move, mousePixels(e.motion.x, e.motion.y));
          break;
        default:
          break;
      }
    }
    takePageTouches(multi, in, frameSeconds, frameStart);
    // The browser's back gesture comes through the page's history, not as a key.
    if (host::takeHistoryBack()) in.back = true;
    if (host::takePageHidden()) in.focusLost = true;
  }

  void draw(World& world) override {
    updateSize();
    world.screen().width = width_;
    world.screen().height = height_;
    render::buildDrawList(world, fonts_, list_);
    const render::FrameSetting& frame = renderer_->frameAt(width_, height_);
    stats_.drawCalls = renderer_->draw(list_, frame);
    stats_.meshes = static_cast<int>(list_.instances.size());
    stats_.uiQuads = static_cast<int>(list_.uiIndices.size() / 6);
    stats_.samples = frame.samples;
    stats_.antialias = frame.way;
    if (keepFrames_) {
      renderer_->readPixels(frame, frame_);
      frameW_ = width_, frameH_ = height_;
    }
  }

  void present() override { sdl_.GL_SwapWindow(window_); }

  bool saveScreenshot(const std::string& path, std::string& error) override {
    if (frame_.empty()) {
      error =
          keepFrames_ ? "no frame was drawn" : "screenshots were not switched on before drawing";
      return false;
    }
    // GL rows run bottom first; PNG rows top first.
    stbi_flip_vertically_on_write(1);
    std::vector<uint8_t> png;
    auto append = [](void* to, void* data, int size) {
      auto* bytes = static_cast<uint8_t*>(data);
      static_cast<std::vector<uint8_t>*>(to)->insert(static_cast<std::vector<uint8_t>*>(to)->end(),
                                                     bytes, bytes + size);
    };
    if (!stbi_write_png_to_func(append, &png, frameW_, frameH_, 4, frame_.data(), frameW_ * 4)) {
      error = "cannot encode the screenshot for " + path;
      return false;
    }
    // Whole or not at all: a full disk leaves the old file, not an empty one.
    try {
      files::writeFileReplacing(path, png.data(), png.size());
    } catch (const files::FileError& e) {
      error = std::string("cannot write screenshot: ") + e.what();
      return false;
    }
    return true;
  }

  int width() const override { return width_; }
  int height() const override { return height_; }
  float density() const override { return density_; }
  Insets safeArea() const override { return safeArea_; }

  bool keepFrames_ = false;
  FrameStats stats_;

 private:
  const sdl::Api& sdl_ = sdl::api();  // first: opened before anything below needs it
  struct Finger {
    SDL_TouchID touch;
    SDL_FingerID finger;
    friend bool operator<(const Finger& a, const Finger& b) {
      return a.touch != b.touch ? a.touch < b.touch : a.finger < b.finger;
    }
  };

  [[noreturn]] void fail(const std::string& what) {
    std::string msg = what + ": " + sdl_.GetError();
    renderer_.reset();
    if (context_) sdl_.GL_DeleteContext(context_);
    if (window_) sdl_.DestroyWindow(window_);
    context_ = nullptr, window_ = nullptr;
    sdl_.QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    throw std::runtime_error(msg);
  }

  void updateSize() {
    sdl_.GL_GetDrawableSize(window_, &width_, &height_);
    sdl_.GetWindowSize(window_, &windowW_, &windowH_);
    if (width_ <= 0 || height_ <= 0) width_ = windowW_, height_ = windowH_;
    updateDensityAndSafeArea();
  }

  // A browser knows its CSS pixels and safe-area insets; elsewhere the window's pixel ratio
  // (a phone's SDL window is in pixels: its DPI tells) and the display's usable bounds.
  void updateDensityAndSafeArea() {
    float css[4], ratio = 1;
    if (host::pageSafeArea(css, ratio)) {
      density_ = ratio;
      safeArea_ = {css[0] * ratio, css[1] * ratio, css[2] * ratio, css[3] * ratio};
      return;
    }
    const float perWindowUnit = windowW_ > 0 ? static_cast<float>(width_) / windowW_ : 1.0f;
    density_ = perWindowUnit;
#ifdef __ANDROID__
    float ddpi = 0;
    if (sdl_.GetDisplayDPI(sdl_.GetWindowDisplayIndex(window_), &ddpi, nullptr, nullptr) == 0 &&
        ddpi > 0)
      density_ = ddpi / 160;
#endif
    safeArea_ = {};
    // Only a full-screen window (a phone's) has parts a system bar may hide; a desktop window
    // that reaches past the display is the user's to move.
    if (!(sdl_.GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)))
      return;
    SDL_Rect usable;
    int x = 0, y = 0;
    if (sdl_.GetDisplayUsableBounds(sdl_.GetWindowDisplayIndex(window_), &usable) != 0) return;
    sdl_.GetWindowPosition(window_, &x, &y);
    auto inset = [&](int hidden) {
      return static_cast<float>(std::max(0, hidden)) * perWindowUnit;
    };
    safeArea_ = {inset(usable.x - x), inset(usable.y - y),
                 inset(x + windowW_ - (usable.x + usable.w)),
                 inset(y + windowH_ - (usable.y + usable.h))};
  }
  // A browser's touches, each at the time the browser gave it. They keep their wall-time
  // spacing in game time: a touch comes as many game seconds after the anchor as it was made
  // after it, in the frame whose game time reaches it. The anchor is a gesture's first touch
  // (first finger down), placed in the frame that reads it by its share of the frame's wall
  // time, last poll to this one (host::frameTimeOfWall). Frames longer than the delta clamp
  // play less game time than wall time, so touches then fall behind the wall clock; a new
  // anchor is taken only when a gesture starts more than kMaxLagSeconds behind, so the pauses
  // between gestures keep their length too and the lag stays bounded.
  static constexpr double kMaxLagSeconds = 1.0;
  // worldStart: the world's input time at the start of the frame about to run.
  void takePageTouches(bool multi, InputFrame& in, float frameSeconds, double worldStart) {
    const double nowMs = host::pageClockMs();
    const double startMs = lastPollMs_ > 0 ? lastPollMs_ : nowMs - frameSeconds * 1000.0;
    lastPollMs_ = nowMs;
    const double frameStart = gameSeconds_, frameEnd = gameSeconds_ + frameSeconds;
    gameSeconds_ = frameEnd;
    for (const host::PageTouch& t : host::takePageTouches()) {
      const double fresh =
          frameStart + host::frameTimeOfWall(t.wallMs, startMs, nowMs, frameSeconds);
      const bool gestureStart =
          touches_.empty() && fingers_.empty() && t.kind == host::PageTouch::Kind::Start;
      if (!anchor_ || (gestureStart && anchorDue(t) - fresh > kMaxLagSeconds))
        anchor_ = Anchor{t.wallMs, fresh};
      double due = std::max(anchorDue(t), fresh - kMaxLagSeconds);
      if (!touches_.empty()) due = std::max(due, touches_.back().due);
      touches_.push_back({t, due});
    }
    // Clock readings a few microseconds apart must not push a touch into the next frame.
    constexpr double kSameFrame = 0.002;
    while (!touches_.empty() && touches_.front().due <= frameEnd + kSameFrame) {
      const QueuedTouch q = touches_.front();
      touches_.pop_front();
      applyPageTouch(q.touch, multi, in,
                     worldStart + std::clamp(q.due - frameStart, 0.0, double{frameSeconds}));
    }
  }

  double anchorDue(const host::PageTouch& t) const {
    return anchor_->game + (t.wallMs - anchor_->wallMs) / 1000.0;
  }

  void applyPageTouch(const host::PageTouch& t, bool multi, InputFrame& in, double time) {
    using Kind = PointerEvent::Kind;
    const Finger f{kPageTouches, t.id};
    const Vec2 at = fingerPixels(t.x, t.y);
    auto pointer = [&](Kind kind) {
      position_ = at;
      in.pointer.push_back({kind, at, time});
    };
    switch (t.kind) {
      case host::PageTouch::Kind::Start: {
        if (!multi && !fingers_.empty()) break;  // only the first active touch counts
        const bool first = fingers_.empty();
        fingers_.insert(f);
        pointer(first ? Kind::Down : Kind::Move);
        break;
      }
      case host::PageTouch::Kind::Move:
        if (fingers_.count(f)) pointer(Kind::Move);
        break;
      case host::PageTouch::Kind::End:
      case host::PageTouch::Kind::Cancel:
        if (!fingers_.erase(f)) break;
        if (!fingers_.empty())
          pointer(Kind::Move);
        else
          pointer(t.kind == host::PageTouch::Kind::End ? Kind::Up : Kind::Cancel);
        break;
    }
  }

  // SDL's finger coordinates are 0..1 from the top-left; ours are pixels from the bottom-left.
  Vec2 fingerPixels(float x, float y) const {
    return {x * width_, (1 - y) * height_};
  }
  Vec2 mousePixels(int x, int y) const {
    float sx = windowW_ > 0 ? static_cast<float>(width_) / windowW_ : 1.0f;
    float sy = windowH_ > 0 ? static_cast<float>(height_) / windowH_ : 1.0f;
    return {(x + 0.5f) * sx, height_ - (y + 0.5f) * sy};
  }

  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  std::unique_ptr<render::GlRenderer> renderer_;
  render::FontCache fonts_;
  render::DrawList list_;
  int width_ = 0, height_ = 0, windowW_ = 0, windowH_ = 0;
  float density_ = 1;
  Insets safeArea_;
  std::set<Finger> fingers_;
  // The touch device id of a browser's own touches (SDL's are positive; its mouse's is -1).
  static constexpr SDL_TouchID kPageTouches = -2;
  double lastPollMs_ = 0;
  double gameSeconds_ = 0;  // unscaled game time at the end of the last frame polled
  struct Anchor {
    double wallMs, game;  // a touch: when it was made, and where it fell in game time
  };
  std::optional<Anchor> anchor_;
  struct QueuedTouch {
    host::PageTouch touch;
    double due;  // game seconds
  };
  std::deque<QueuedTouch> touches_;
  Vec2 position_{};
  std::vector<unsigned char> frame_;
  int frameW_ = 0, frameH_ = 0;
};

}  // namespace

std::unique_ptr<Presenter> createWindowPresenter(const WindowOptions& options) {
  return std::make_unique<WindowPresenter>(options);
}

void keepFramesForScreenshot(Presenter& presenter) {
  if (auto* w = dynamic_cast<WindowPresenter*>(&presenter)) w->keepFrames_ = true;
}

FrameStats lastFrameStats(const Presenter& presenter) {
  if (auto* w = dynamic_cast<const WindowPresenter*>(&presenter)) return w->stats_;
  return {};
}

}  // namespace hh
