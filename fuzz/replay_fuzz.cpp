// Feeds arbitrary text to the replay reader; what it accepts is played into a pointer over the
// frames its duration takes (bounded), as a headless run would.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "engine/core/pointer.h"
#include "engine/routine/clock.h"
#include "engine/runtime/replay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  hh::Replay replay;
  try {
    replay = hh::Replay::parse(text, "fuzz.json");
  } catch (const std::runtime_error&) {
    return 0;
  }
  const double seconds = replay.duration();
  if (!(seconds >= 0)) __builtin_trap();
  hh::Time time;
  hh::Pointer pointer(time);
  hh::ReplayPlayer player(std::move(replay));
  constexpr float kFrame = 1.0f / 60;
  for (int frame = 0; frame < 600; ++frame) {
    player.advance(frame * double{kFrame}, kFrame, pointer);
    (void)player.takeFocusLost(frame * double{kFrame});
  }
  return 0;
}
