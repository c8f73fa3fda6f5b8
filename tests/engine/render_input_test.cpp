// The window's pointer: touches and mouse motion from SDL's event queue into bottom-left pixels.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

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
  InputFrame poll() {
    input.pressed = input.released = input.back = false;
    window->pollInput(world, input);
    return input;
  }

  World world;
  std::unique_ptr<Presenter> window;
  InputFrame input;
};

TEST_F(WindowInputTest, TouchesBecomeOnePointerInBottomLeftPixels) {
  const float W = static_cast<float>(window->width()), H = static_cast<float>(window->height());
  finger(SDL_FINGERDOWN, 1, 0.25f, 0.25f);
  InputFrame f = poll();
  EXPECT_TRUE(f.pressed && f.held);
  EXPECT_NEAR(f.position.x, 0.25f * W, 1e-3);
  EXPECT_NEAR(f.position.y, 0.75f * H, 1e-3);  // a quarter from the top

  // With multi-touch off a second finger neither moves nor releases the pointer.
  finger(SDL_FINGERDOWN, 2, 0.9f, 0.9f);
  finger(SDL_FINGERMOTION, 2, 0.8f, 0.8f);
  finger(SDL_FINGERUP, 2, 0.8f, 0.8f);
  f = poll();
  EXPECT_FALSE(f.pressed || f.released);
  EXPECT_TRUE(f.held);
  EXPECT_NEAR(f.position.x, 0.25f * W, 1e-3);

  // Mouse events that SDL made from the touch are dropped; the touch's own motion counts.
  mouseMotion(SDL_TOUCH_MOUSEID, 10, 10);
  finger(SDL_FINGERMOTION, 1, 0.5f, 0.1f);
  f = poll();
  EXPECT_NEAR(f.position.x, 0.5f * W, 1e-3);
  EXPECT_NEAR(f.position.y, 0.9f * H, 1e-3);

  // Press and release within one frame: both edges, not held.
  finger(SDL_FINGERUP, 1, 0.5f, 0.1f);
  finger(SDL_FINGERDOWN, 3, 0.1f, 0.5f);
  finger(SDL_FINGERUP, 3, 0.1f, 0.5f);
  f = poll();
  EXPECT_TRUE(f.released);
  EXPECT_TRUE(f.pressed);
  EXPECT_FALSE(f.held);
}

TEST_F(WindowInputTest, MultiTouchOnHoldsUntilTheLastFingerLifts) {
  world.pointer().multiTouchEnabled = true;
  finger(SDL_FINGERDOWN, 1, 0.1f, 0.1f);
  finger(SDL_FINGERDOWN, 2, 0.6f, 0.6f);
  InputFrame f = poll();
  EXPECT_TRUE(f.pressed);
  EXPECT_NEAR(f.position.x, 0.6f * window->width(), 1e-3);
  finger(SDL_FINGERUP, 1, 0.1f, 0.1f);
  f = poll();
  EXPECT_TRUE(f.held);
  EXPECT_FALSE(f.released);
  finger(SDL_FINGERUP, 2, 0.6f, 0.6f);
  f = poll();
  EXPECT_TRUE(f.released);
  EXPECT_FALSE(f.held);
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
  EXPECT_FALSE(f.pressed || f.held);
  // The window's top-left point, in drawable pixels (which high-DPI may make larger), from the
  // bottom-left: the centre of that point's pixel block at the top.
  float sx = static_cast<float>(window->width()) / ww,
        sy = static_cast<float>(window->height()) / wh;
  EXPECT_NEAR(f.position.x, 0.5f * sx, 1e-3);
  EXPECT_NEAR(f.position.y, window->height() - 0.5f * sy, 1e-3);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  EXPECT_TRUE(poll().quit);
}

}  // namespace
}  // namespace hh
