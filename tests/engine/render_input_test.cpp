// The window's pointer: touches and mouse motion from SDL's event queue into bottom-left pixels.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/world.h"
#include "engine/render/presenter.h"

namespace hh {
namespace {

class WindowInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    try {
      window = createWindowPresenter({400, 800, "input test"});
    } catch (const std::exception& e) {
      GTEST_SKIP() << "no window or GL ES 3.0 context can be made here: " << e.what();
    }
    world.pointer().multiTouchEnabled = false;
  }
  void finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 7;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    SDL_PushEvent(&e);
  }
  void mouseMotion(Uint32 which, int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
  }
  InputFrame poll(float frameSeconds = 1.0f / 60) {
    InputFrame input;
    window->pollInput(world, input, frameSeconds);
    return input;
  }
  // The frame's pointer events as "down move up cancel".
  static std::string kinds(const InputFrame& f) {
    std::string out;
    for (const PointerEvent& e : f.pointer) {
      static const char* const names[] = {"down", "move", "up", "cancel"};
      out += (out.empty() ? "" : " ") + std::string(names[static_cast<int>(e.kind)]);
    }
    return out;
  }

  World world;
  std::unique_ptr<Presenter> window;
};

TEST_F(WindowInputTest, TouchesBecomeOnePointerInBottomLeftPixels) {
  const float W = static_cast<float>(window->width()), H = static_cast<float>(window->height());
  finger(SDL_FINGERDOWN, 1, 0.25f, 0.25f);
  InputFrame f = poll();
  ASSERT_EQ(kinds(f), "down");
  EXPECT_NEAR(f.pointer[0].position.x, 0.25f * W, 1e-3);
  EXPECT_NEAR(f.pointer[0].position.y, 0.75f * H, 1e-3);  // a quarter from the top

  // With multi-touch off a second finger neither moves nor releases the pointer.
  finger(SDL_FINGERDOWN, 2, 0.9f, 0.9f);
  finger(SDL_FINGERMOTION, 2, 0.8f, 0.8f);
  finger(SDL_FINGERUP, 2, 0.8f, 0.8f);
  EXPECT_EQ(kinds(poll()), "");

  // Mouse events that SDL made from the touch are dropped; the touch's own motion counts.
  mouseMotion(SDL_TOUCH_MOUSEID, 10, 10);
  finger(SDL_FINGERMOTION, 1, 0.5f, 0.1f);
  f = poll();
  ASSERT_EQ(kinds(f), "move");
  EXPECT_NEAR(f.pointer[0].position.x, 0.5f * W, 1e-3);
  EXPECT_NEAR(f.pointer[0].position.y, 0.9f * H, 1e-3);

  // Release, then press and release again within one frame: each edge, in order, where it was.
  finger(SDL_FINGERUP, 1, 0.5f, 0.1f);
  finger(SDL_FINGERDOWN, 3, 0.1f, 0.5f);
  finger(SDL_FINGERUP, 3, 0.1f, 0.5f);
  f = poll();
  ASSERT_EQ(kinds(f), "up down up");
  EXPECT_NEAR(f.pointer[0].position.x, 0.5f * W, 1e-3);
  EXPECT_NEAR(f.pointer[1].position.x, 0.1f * W, 1e-3);
}

TEST_F(WindowInputTest, EventsAreTimedWithinTheFrameByTheirAge) {
  // An event pushed now is at the frame's end; one stamped 30 ms ago sits 30 ms before it, and
  // one older than the frame at its start.
  struct Case {
    Uint32 ageMs;
    float frameSeconds;
    float time;
  } cases[] = {{0, 0.1f, 0.1f}, {30, 0.1f, 0.07f}, {30, 0.02f, 0.0f}};
  for (const Case& c : cases) {
    // SDL_PushEvent stamps the event now; added this way it keeps the stamp it was given.
    finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f);
    SDL_Event e{};
    ASSERT_EQ(SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FINGERDOWN, SDL_FINGERDOWN), 1);
    e.common.timestamp = SDL_GetTicks() - c.ageMs;
    ASSERT_EQ(SDL_PeepEvents(&e, 1, SDL_ADDEVENT, 0, 0), 1);
    InputFrame f = poll(c.frameSeconds);
    ASSERT_EQ(kinds(f), "down") << c.ageMs;
    // SDL's clock ticks in whole milliseconds while the test runs.
    EXPECT_NEAR(f.pointer[0].time, c.time, 0.0025) << c.ageMs;
    finger(SDL_FINGERUP, 1, 0.5f, 0.5f);
    poll();
  }
}

TEST_F(WindowInputTest, MultiTouchOnHoldsUntilTheLastFingerLifts) {
  world.pointer().multiTouchEnabled = true;
  finger(SDL_FINGERDOWN, 1, 0.1f, 0.1f);
  finger(SDL_FINGERDOWN, 2, 0.6f, 0.6f);
  InputFrame f = poll();
  ASSERT_EQ(kinds(f), "down move");
  EXPECT_NEAR(f.pointer[1].position.x, 0.6f * window->width(), 1e-3);
  finger(SDL_FINGERUP, 1, 0.1f, 0.1f);
  EXPECT_EQ(kinds(poll()), "move");
  finger(SDL_FINGERUP, 2, 0.6f, 0.6f);
  EXPECT_EQ(kinds(poll()), "up");
}

TEST_F(WindowInputTest, LosingFocusCancelsAHeldTouch) {
  finger(SDL_FINGERDOWN, 1, 0.3f, 0.3f);
  poll();
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  SDL_PushEvent(&e);
  EXPECT_EQ(kinds(poll()), "cancel");
  // No finger is down any more: losing focus again cancels nothing, and the lift is ignored.
  SDL_PushEvent(&e);
  finger(SDL_FINGERUP, 1, 0.3f, 0.3f);
  EXPECT_EQ(kinds(poll()), "");
}

TEST_F(WindowInputTest, MouseHoverMovesThePointerAndEscapeIsBack) {
  int ww = 0, wh = 0;
  SDL_Window* w = SDL_GL_GetCurrentWindow();
  ASSERT_NE(w, nullptr);
  SDL_GetWindowSize(w, &ww, &wh);
  ASSERT_GT(ww, 0);
  mouseMotion(0, 0, 0);
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_ESCAPE;
  SDL_PushEvent(&key);
  InputFrame f = poll();
  EXPECT_TRUE(f.back);
  ASSERT_EQ(kinds(f), "move");
  // The window's top-left point, in drawable pixels (which high-DPI may make larger), from the
  // bottom-left: the centre of that point's pixel block at the top.
  float sx = static_cast<float>(window->width()) / ww,
        sy = static_cast<float>(window->height()) / wh;
  EXPECT_NEAR(f.pointer[0].position.x, 0.5f * sx, 1e-3);
  EXPECT_NEAR(f.pointer[0].position.y, window->height() - 0.5f * sy, 1e-3);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  EXPECT_TRUE(poll().quit);
}

}  // namespace
}  // namespace hh
