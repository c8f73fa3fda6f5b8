// Replays: timed pointer samples in a small JSON file, so that a bug report, a test and a demo
// are the same file.
//   {"screen": [540, 1080], "samples": [{"t": 0.50, "x": 270, "y": 400, "down": true}, ...],
//    "focusLost": [2.0]}
// t is seconds since the first frame began; a sample holds from its time until the next one.
// Played back, each sample is a pointer event at its own time: the frame whose span holds t
// receives it (t = 0 goes to the first frame, a t on a frame's end to that frame), and each
// physics step sees the samples up to its own time. "focusLost" (optional) lists the times the
// window lost focus or went to the background, none more than 60 s after the last sample.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace hh {

class Pointer;

struct PointerSample {
  double t = 0;
  Vec2 position{};
  bool down = false;
};

// The largest screen side the game accepts, from --screen or a replay's "screen".
inline constexpr int kMaxScreenSide = 16384;

struct Replay {
  // No replay a player records comes near this (hours of samples); a bigger file is refused.
  static constexpr size_t kMaxBytes = size_t{16} << 20;

  std::optional<std::pair<int, int>> screen;
  std::vector<PointerSample> samples;
  std::vector<double> focusLost;  // times, in order

  // Throws std::runtime_error with a one-line message naming the file. A regular file or a
  // pipe, read once, at most kMaxBytes.
  static Replay load(const std::string& file);
  static Replay parse(const std::string& text, const std::string& label);
  // Replaces the file whole, or leaves it as it was and throws std::runtime_error.
  void save(const std::string& file) const;
  double duration() const;
};

// Feeds a replay to the pointer, frame by frame.
class ReplayPlayer {
 public:
  explicit ReplayPlayer(Replay r) : replay_(std::move(r)) {}
  // Adds to the pointer, timed within the frame, every sample up to the end of a frame that
  // began at `frameStart` seconds and lasts `frameSeconds`.
  void advance(double frameStart, float frameSeconds, Pointer& pointer);
  bool finished() const { return next_ >= replay_.samples.size(); }
  // True when the replay lost focus at a time up to t since the last call.
  bool takeFocusLost(double t);

 private:
  Replay replay_;
  size_t next_ = 0;
  size_t nextFocus_ = 0;
};

}  // namespace hh
