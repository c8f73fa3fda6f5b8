// Target: mixing one 10 ms buffer (480 frames at 48 kHz) with every voice busy costs under
// 50 us, half a percent of the audio thread's time.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/audio/mixer.h"
#include "engine/audio/sound.h"

namespace {

constexpr int kOutputRate = 48000;
constexpr int kFramesPer10Ms = kOutputRate / 100;

// The game's longer effects, so voices rarely need restarting inside the loop.
std::vector<hh::audio::Sound> effects() {
  std::vector<hh::audio::Sound> out;
  for (const char* name : {"fall", "win", "creak", "fling", "grip_break"})
    out.push_back(hh::audio::loadWav(std::string(HANDHOLD_ASSET_DIR) + "/sounds/" + name + ".wav"));
  return out;
}

void BM_Mix10Ms(benchmark::State& state) {
  const int voices = static_cast<int>(state.range(0));
  const std::vector<hh::audio::Sound> sounds = effects();
  hh::audio::Mixer mixer(kOutputRate);
  std::vector<int16_t> buffer(kFramesPer10Ms);
  size_t next = 0;
  for (auto _ : state) {
    while (mixer.playingVoices() < voices)  // off-pitch, so the resampler does real work
      mixer.play(sounds[next++ % sounds.size()], {0.3f, 1.1f});
    mixer.mix(buffer);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetLabel(std::to_string(voices) + " voices, 480 frames");
}
BENCHMARK(BM_Mix10Ms)
    ->Arg(1)
    ->Arg(4)
    ->Arg(hh::audio::Mixer::kVoices)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
