// The clocks one world keeps. Its routines, their waits and its pointer read these and no
// other world's, so a second world (a test's, a preview's) never stalls the first.
#pragma once

#include <functional>

namespace hh {

// A stretch of input time, (after, upTo]: unscaled seconds since the world began.
struct InputWindow {
  double after = 0, upTo = 0;
};

struct Time {
  float deltaTime = 0;          // scaled frame delta
  float unscaledDeltaTime = 0;  // frame delta before the time scale
  float timeScale = 1;
  float fixedDeltaTime = 0.02f;
  int maxPhysicsStepsPerFrame = 8;
  double time = 0;  // scaled seconds since start
  double unscaledTime = 0;
  long long frameCount = 0;
  long long physicsStepCount = 0;
  int targetFrameRate = -1;  // -1: as fast as the display allows
  bool inPhysicsStep = false;
  // The input the running (else the last) physics step reads, and the frame's.
  InputWindow stepInput, frameInput;
  double physicsAccumulator = 0;

  // Real time since the app started, unaffected by the time scale. Headless runs and tests
  // use the summed unscaled deltas, so it repeats exactly; a window uses the wall clock.
  double realtimeSinceStartup() const { return realtimeSource ? realtimeSource() : unscaledTime; }
  std::function<double()> realtimeSource;
};

}  // namespace hh
