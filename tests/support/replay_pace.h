// Replays played in-process at a chosen pace: fixed frame rates, or a seeded mix of long and
// short frames, each frame handed the replay's samples timed within it, as the runtime does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/runtime/replay.h"

namespace handhold::test {

struct Pace {
  const char* name;
  std::vector<float> deltas;  // repeated for the whole run
};

// 60, 30 and 10 frames a second, and a seeded mix of frames between 1/60 and 1/10 s.
inline std::vector<Pace> paces() {
  std::vector<Pace> out{{"60fps", {1.0f / 60}}, {"30fps", {1.0f / 30}}, {"10fps", {0.1f}}};
  Pace mixed{"mixed", {}};
  uint32_t state = 12345;
  for (int i = 0; i < 97; ++i) {
    state = state * 1664525u + 1013904223u;
    const float share = static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    mixed.deltas.push_back(1.0f / 60 + share * (0.1f - 1.0f / 60));
  }
  out.push_back(mixed);
  return out;
}

inline hh::Replay shippedReplay(const std::string& file) {
  return hh::Replay::load(std::string(HANDHOLD_ASSET_DIR) + "/replays/" + file);
}

// Plays the whole replay and two seconds more.
inline void playAtPace(hh::World& world, const hh::Replay& replay, const Pace& pace) {
  hh::ReplayPlayer player(replay);
  hh::FrameHooks hooks;
  hooks.input = [&](hh::World& w) {
    player.advance(w.time().unscaledTime - w.time().unscaledDeltaTime, w.time().unscaledDeltaTime,
                   w.pointer());
  };
  for (size_t i = 0; world.time().unscaledTime < replay.duration() + 2.0; ++i)
    world.frame(pace.deltas[i % pace.deltas.size()], hooks);
}

// A test name part: letters and digits only.
inline std::string testName(std::string s) {
  for (char& ch : s)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return s;
}

}  // namespace handhold::test
