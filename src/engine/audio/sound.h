// A sound effect in memory: mono 16-bit samples at their own rate, read from a WAV file.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace hh::audio {

struct Sound {
  std::string name;  // the asset name, "pick_up", for messages and tests
  int sampleRate = 0;
  std::vector<int16_t> samples;

  double seconds() const {
    return sampleRate > 0 ? static_cast<double>(samples.size()) / sampleRate : 0;
  }
};

struct SoundError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A RIFF WAV image holding 16-bit mono PCM. SoundError, naming label and what is wrong, for
// anything else (other formats are refused rather than converted: the generator writes ours).
Sound decodeWav(std::span<const uint8_t> bytes, const std::string& label);
// Reads and decodes a file; SoundError when it cannot be read or decoded.
Sound loadWav(const std::string& path);

}  // namespace hh::audio
