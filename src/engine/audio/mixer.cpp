/*
 * Mixes playing sounds into 16-bit output. play fills a voice slot; mix then adds each busy voice
 * to a float buffer, chunk by chunk, and addVoice frees a voice once its samples run out.
 */
#include "engine/audio/mixer.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace hh::audio {

Mixer::Mixer(int outputRate) : outputRate_(outputRate) {
  assert(outputRate > 0);
}

void Mixer::play(const Sound& sound, PlayParams params) {
  // Written as a negation so that a NaN pitch is refused too.
  if (sound.samples.empty() || sound.sampleRate <= 0 || !(params.pitch > 0)) return;
  // The first free slot wins, otherwise the lowest play number. A 24000 Hz sound at pitch 1 on a
  // 48000 Hz output steps 0.5 samples per frame.
  Voice* slot = &voices_[0];
  for (Voice& v : voices_) {
    if (!v.sound) {
      slot = &v;
      break;
    }
    if (v.started < slot->started) slot = &v;
  }
  *slot = Voice{&sound, 0.0, static_cast<double>(sound.sampleRate) * params.pitch / outputRate_,
                params.gain, ++plays_};
}

void Mixer::addVoice(Voice& v, std::span<float> sum) {
  const std::vector<int16_t>& s = v.sound->samples;
  const double end = static_cast<double>(s.size());
  for (float& out : sum) {
    if (v.position >= end) {
      v.sound = nullptr;
      return;
    }
    size_t i = static_cast<size_t>(v.position);
    float frac = static_cast<float>(v.position - static_cast<double>(i));
    float a = s[i];
    // The last sample fades towards zero, which avoids reading past the end.
    float b = i + 1 < s.size() ? s[i + 1] : 0.0f;
    out += (a + (b - a) * frac) * v.gain;
    v.position += v.step;
  }
  // Frees a voice that ended exactly with the chunk, so playingVoices does not count it.
  if (v.position >= end) v.sound = nullptr;
}

void Mixer::mix(std::span<int16_t> out) {
  std::array<float, kChunk> sum;
  for (size_t done = 0; done < out.size(); done += kChunk) {
    size_t n = std::min<size_t>(kChunk, out.size() - done);
    std::span<float> chunk(sum.data(), n);
    std::fill(chunk.begin(), chunk.end(), 0.0f);
    for (Voice& v : voices_)
      if (v.sound) addVoice(v, chunk);
    // Clamping comes before the cast: a sum of 40000 gives 32767 instead of wrapping to a negative
    // sample.
    for (size_t i = 0; i < n; ++i)
      out[done + i] = static_cast<int16_t>(std::lround(std::clamp(chunk[i], -32768.0f, 32767.0f)));
  }
}

void Mixer::stopAll() {
  for (Voice& v : voices_) v.sound = nullptr;
}

int Mixer::playingVoices() const {
  return static_cast<int>(
      std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.sound; }));
}

}  // namespace hh::audio
