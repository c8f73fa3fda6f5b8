// The mixer: a few voices of sound effects summed into one mono 16-bit stream, each voice
// resampled to the output rate (linear), scaled by its gain, the sum clipped to 16 bits.
// Not thread-safe: the device output locks around it.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "engine/audio/sound.h"

namespace hh::audio {

struct PlayParams {
  float gain = 1;   // 1 plays the samples as stored
  float pitch = 1;  // playback speed: 2 is an octave up and half as long
};

class Mixer {
 public:
  static constexpr int kVoices = 8;

  explicit Mixer(int outputRate);

  // Starts a sound from its first sample on the next mix. With every voice busy the one that
  // has played longest gives way. The sound must outlive its voice.
  void play(const Sound& sound, PlayParams params = {});
  // Writes the next frames of the stream (silence where nothing plays).
  void mix(std::span<int16_t> out);
  void stopAll();
  int playingVoices() const;
  int outputRate() const { return outputRate_; }

 private:
  struct Voice {
    const Sound* sound = nullptr;  // null: free
    double position = 0;           // in the sound's samples
    double step = 0;               // sound samples per output frame
    float gain = 0;
    uint64_t started = 0;  // play order, for stealing
  };
  static constexpr int kChunk = 256;
  void addVoice(Voice& v, std::span<float> sum);

  std::array<Voice, kVoices> voices_{};
  int outputRate_;
  uint64_t plays_ = 0;
};

}  // namespace hh::audio
