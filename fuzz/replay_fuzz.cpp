// Feeds arbitrary text to the replay reader; what it accepts is played into a pointer over the
// frames its duration takes (bounded), as a headless run would.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "engine/core/world.h"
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
  // An empty world: its frames take the pointer's events in as a headless run's do.
  hh::World world;
  hh::ReplayPlayer player(std::move(replay));
  constexpr float kFrame = 1.0f / 60;
  int frame = 0;
  const hh::FrameHooks hooks{[&](hh::World& w) {
    player.advance(frame * double{kFrame}, kFrame, w.pointer());
    (void)player.takeFocusLost(frame * double{kFrame});
  }};
  for (; frame < 600; ++frame) world.frame(kFrame, hooks);
  return 0;
}
