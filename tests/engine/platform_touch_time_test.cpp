// A browser touch's own time mapped into the frame that reads it: in proportion over the
// frame's game time when the frame is longer than the delta clamp, at the frame's edges when
// the touch came from before or after it.
#include <gtest/gtest.h>

#include "engine/platform/host.h"

namespace {

struct TouchTimeCase {
  const char* what;
  double wallMs, startMs, endMs;
  float frameSeconds;
  float expected;
};

TEST(PageTouchTime, MapsWallTimeIntoTheFrame) {
  const TouchTimeCase cases[] = {
      // A 1/60 s frame plays its own length: wall time in it is game time.
      {"60 Hz, start", 1000.0, 1000.0, 1016.0, 0.016f, 0.0f},
      {"60 Hz, middle", 1008.0, 1000.0, 1016.0, 0.016f, 0.008f},
      {"60 Hz, end", 1016.0, 1000.0, 1016.0, 0.016f, 0.016f},
      // A 200 ms frame plays 0.1 s: every touch at half its wall offset.
      {"200 ms frame, a quarter in", 1050.0, 1000.0, 1200.0, 0.1f, 0.025f},
      {"200 ms frame, three quarters in", 1150.0, 1000.0, 1200.0, 0.1f, 0.075f},
      // Around the clamp: a 99 ms frame plays 99 ms, a 101 ms frame 100 ms.
      {"99 ms frame, its middle", 1049.5, 1000.0, 1099.0, 0.099f, 0.0495f},
      {"101 ms frame, its middle", 1050.5, 1000.0, 1101.0, 0.1f, 0.05f},
      // Outside the frame: the touch at its start or its end, never outside its game time.
      {"just before the start", 999.9, 1000.0, 1016.0, 0.016f, 0.0f},
      {"long before the start", 500.0, 1000.0, 1016.0, 0.016f, 0.0f},
      {"just after the end", 1016.1, 1000.0, 1016.0, 0.016f, 0.016f},
      // A frame of no wall time (two polls in one millisecond) puts its touches at its end.
      {"no wall time", 1000.0, 1000.0, 1000.0, 0.016f, 0.016f},
  };
  for (const TouchTimeCase& c : cases)
    EXPECT_NEAR(hh::host::frameTimeOfWall(c.wallMs, c.startMs, c.endMs, c.frameSeconds), c.expected,
                1e-6f)
        << c.what;
}

TEST(PageTouchTime, KeepsTheOrderOfABunchedSwipe) {
  // Six moves 30 ms apart, all read in one 200 ms frame: six distinct rising times.
  float last = -1;
  for (int i = 0; i < 6; ++i) {
    const float t = hh::host::frameTimeOfWall(1010.0 + 30.0 * i, 1000.0, 1200.0, 0.1f);
    EXPECT_GT(t, last) << i;
    last = t;
  }
  EXPECT_NEAR(last, 0.08f, 1e-6f);
}

}  // namespace
