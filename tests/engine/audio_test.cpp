/*
 * Checks the sound code from three sides: mixing, WAV decoding, and the service that plays effects
 * by name. Mixer cases render generated sounds into a buffer and compare samples and voice counts
 * with values worked out beforehand or taken from separate renders. Decoder cases build a WAV
 * image in memory and decode it whole or damaged. Service cases swap in an output that records
 * what it is given; that output and the log are shared state, so the fixture resets them around
 * each test.
 */
#include "engine/audio/audio.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/audio/mixer.h"
#include "engine/audio/sound.h"
#include "engine/platform/log.h"

namespace hh::audio {
namespace {

using ::testing::HasSubstr;

// Phase starts at zero, so two sines of equal frequency started together peak on the same samples.
// The amplitude must stay within 32767 to fit the cast to int16_t.
Sound sine(double hz, double amplitude, int samples, int rate = 22050) {
  Sound s{"sine", rate, {}};
  for (int i = 0; i < samples; ++i)
    s.samples.push_back(
        static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * hz * i / rate))));
  return s;
}

Sound constant(int16_t value, int samples, int rate = 22050) {
  return Sound{"constant", rate, std::vector<int16_t>(static_cast<size_t>(samples), value)};
}

// Mixes `frames` frames, starting `a` at once and `b` (if any) after `offset` frames.
std::vector<int16_t> render(int rate, int frames, const Sound* a, PlayParams pa, const Sound* b,
                            PlayParams pb, int offset) {
  Mixer m(rate);
  std::vector<int16_t> out(static_cast<size_t>(frames));
  if (a) m.play(*a, pa);
  std::span<int16_t> all(out);
  // This stretch is mixed even without `a`, so `b` starts at the same frame in a solo render as in
  // the joint one. The offset must lie between 0 and `frames`; at 0 this span is empty.
  m.mix(all.first(static_cast<size_t>(offset)));
  if (b) m.play(*b, pb);
  m.mix(all.subspan(static_cast<size_t>(offset)));
  return out;
}

TEST(MixerTest, TwoOverlappingEffectsGiveTheSumOfEachAloneClippedToSixteenBits) {
  struct Case {
    const char* name;
    Sound a, b;
    PlayParams pa, pb;
    int rate, offset;
    bool clips;
  };
  const Case cases[] = {
      {"quiet pair", sine(440, 8000, 3000), sine(660, 9000, 2000), {}, {}, 22050, 700, false},
      {"loud pair in phase clips both ways",
       sine(300, 24000, 3000),
       sine(300, 24000, 3000),
       {},
       {},
       22050,
       0,
       true},
      {"loud pair at half gain fits",
       sine(300, 30000, 3000),
       sine(300, 30000, 3000),
       {0.5f},
       {0.5f},
       22050,
       0,
       false},
      {"resampled to 48 kHz",
       sine(440, 12000, 3000),
       sine(1000, 12000, 2500),
       {},
       {},
       48000,
       1500,
       false},
      {"pitched and offset",
       sine(200, 20000, 2000),
       sine(250, 20000, 2000),
       {1, 1.5f},
       {0.9f, 0.75f},
       44100,
       333,
       true},
      {"second starts after the first ends",
       constant(5000, 500),
       constant(-7000, 500),
       {},
       {},
       22050,
       900,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Long enough for each case to play out: at 48 kHz the second sound lasts 2500 * 48000 /
    // 22050, about 5442 frames, and ends near 1500 + 5442 = 6942.
    const int frames = 9000;
    std::vector<int16_t> both = render(c.rate, frames, &c.a, c.pa, &c.b, c.pb, c.offset);
    std::vector<int16_t> onlyA = render(c.rate, frames, &c.a, c.pa, nullptr, {}, c.offset);
    std::vector<int16_t> onlyB = render(c.rate, frames, nullptr, {}, &c.b, c.pb, c.offset);
    int atRail = 0, worst = 0;
    for (int i = 0; i < frames; ++i) {
      // The addition is done in int, so 24000 + 24000 gives 48000 and is clamped to 32767 rather
      // than wrapping. No sound here reaches full scale alone, so the solo renders hold unclipped
      // shares.
      int sum = std::clamp(onlyA[i] + onlyB[i], -32768, 32767);
      worst = std::max(worst, std::abs(both[i] - sum));  // each alone rounds once: 1 off at most
      atRail += both[i] == 32767 || both[i] == -32768;
    }
    EXPECT_LE(worst, 1);
    EXPECT_EQ(atRail > 0, c.clips) << atRail << " samples at full scale";
  }
}

TEST(MixerTest, AVoicePlaysForItsLengthAtTheOutputRateAndPitch) {
  struct Case {
    int soundRate, outputRate;
    float pitch;
    int frames;  // ceil(1000 samples / (soundRate * pitch / outputRate))
  };
  // The step through the sound is soundRate * pitch / outputRate. For 22050 to 48000 that is
  // 0.459375, and 1000 / 0.459375 = 2176.9 rounds up to 2177; for the last case it is 2.5, which
  // gives 400.
  for (Case c :
       {Case{22050, 22050, 1, 1000}, Case{22050, 44100, 1, 2000}, Case{22050, 22050, 2, 500},
        Case{22050, 48000, 1, 2177}, Case{44100, 22050, 1.25f, 400}}) {
    SCOPED_TRACE(testing::Message()
                 << c.soundRate << " Hz to " << c.outputRate << " Hz, pitch " << c.pitch);
    Sound s = constant(1000, 1000, c.soundRate);
    Mixer m(c.outputRate);
    m.play(s, {1, c.pitch});
    // Stopping one frame short pins the length from both sides: the voice must still be there now
    // and gone after one more frame.
    std::vector<int16_t> out(static_cast<size_t>(c.frames - 1));
    m.mix(out);
    EXPECT_EQ(m.playingVoices(), 1) << "one frame before its end";
    EXPECT_EQ(out[out.size() / 2], 1000);
    int16_t last;
    m.mix({&last, 1});
    EXPECT_EQ(m.playingVoices(), 0) << "at its end";
  }
}

TEST(MixerTest, ANinthEffectTakesTheVoiceThatHasPlayedLongest) {
  std::vector<Sound> sounds;
  // The first sound has a level of its own so that its loss shows in the sum. All sounds are
  // pushed before the first play, so the vector does not move one that the mixer has been given.
  sounds.push_back(constant(100, 5000));
  for (int i = 1; i <= Mixer::kVoices; ++i) sounds.push_back(constant(1000, 5000));
  Mixer m(22050);
  int16_t frame;
  for (int i = 0; i < Mixer::kVoices; ++i) {
    m.play(sounds[static_cast<size_t>(i)]);
    // One frame between starts gives each voice a different age, so there is one clear oldest.
    m.mix({&frame, 1});
  }
  EXPECT_EQ(frame, 100 + 1000 * (Mixer::kVoices - 1));
  m.play(sounds.back());
  m.mix({&frame, 1});
  // With 8 voices the sum goes from 7100 to 8000. Dropping one of the 1000s instead would leave it
  // at 7100.
  EXPECT_EQ(frame, 1000 * Mixer::kVoices) << "the first effect gave way";
  EXPECT_EQ(m.playingVoices(), Mixer::kVoices);
}

// A WAV image: a "fmt " chunk, optional extra chunks, then "data".
std::vector<uint8_t> wav(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                         const std::vector<int16_t>& samples, const std::string& extraChunk = "") {
  std::vector<uint8_t> b;
  auto put = [&](const void* p, size_t n) {
    b.insert(b.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
  };
  // Bytes go out in the host's order, which matches the little-endian fields of WAV on a
  // little-endian machine.
  auto u32 = [&](uint32_t v) { put(&v, 4); };
  auto u16 = [&](uint16_t v) { put(&v, 2); };
  put("RIFF", 4);
  u32(0);  // readers ignore the RIFF size; so do we
  put("WAVE", 4);
  put("fmt ", 4);
  u32(16);
  u16(tag), u16(channels), u32(rate), u32(rate * channels * bits / 8);
  u16(static_cast<uint16_t>(channels * bits / 8)), u16(bits);
  if (!extraChunk.empty()) {
    put("LIST", 4);
    u32(static_cast<uint32_t>(extraChunk.size()));
    put(extraChunk.data(), extraChunk.size());
    // RIFF chunks are padded to an even length, and the size field leaves the pad out: the 3 bytes
    // of "odd" take up 4. A reader that skips just the size would look for the next chunk one byte
    // early.
    if (extraChunk.size() & 1) b.push_back(0);
  }
  put("data", 4);
  u32(static_cast<uint32_t>(samples.size() * 2));
  put(samples.data(), samples.size() * 2);
  return b;
}

TEST(SoundTest, DecodesMonoSixteenBitPcmPastOddSizedChunks) {
  Sound s = decodeWav(wav(1, 1, 22050, 16, {0, 32767, -32768, -5}, "odd"), "t.wav");
  EXPECT_EQ(s.sampleRate, 22050);
  EXPECT_EQ(s.samples, (std::vector<int16_t>{0, 32767, -32768, -5}));
}

TEST(SoundTest, RefusesWhatItCannotPlayNamingTheFile) {
  std::vector<uint8_t> truncated = wav(1, 1, 22050, 16, {1, 2, 3, 4});
  // The data header still promises 8 bytes, but 5 are left.
  truncated.resize(truncated.size() - 3);
  std::vector<uint8_t> notWave = wav(1, 1, 22050, 16, {1});
  std::memcpy(notWave.data() + 8, "AVI ", 4);
  std::vector<uint8_t> noData = wav(1, 1, 22050, 16, {});
  // With no samples the data chunk is just its 8-byte header, so this removes the whole chunk and
  // the file ends after "fmt ".
  noData.resize(noData.size() - 8);
  struct Case {
    std::vector<uint8_t> bytes;
    const char* message;
  };
  const Case cases[] = {
      {{}, "not a RIFF WAVE file"},
      {notWave, "not a RIFF WAVE file"},
      {wav(1, 2, 22050, 16, {1, 2}), "2 channels"},
      {wav(1, 1, 22050, 8, {1}), "8-bit"},
      {wav(3, 1, 22050, 32, {1, 2}), "format 3"},
      {wav(1, 1, 999, 16, {1}), "sample rate 999"},
      {truncated, "chunk 'data' runs past the end"},
      {noData, "no data chunk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      decodeWav(c.bytes, "bad.wav");
      // Reached when nothing was thrown. An exception of another type leaves the try block and
      // fails the test too.
      ADD_FAILURE() << "decoded";
    } catch (const SoundError& e) {
      EXPECT_THAT(e.what(), HasSubstr("bad.wav: "));
      EXPECT_THAT(e.what(), HasSubstr(c.message));
    }
  }
}

// Records what reaches the output instead of playing it.
struct Started {
  std::string name;
  float gain, pitch;
};
class RecordingOutput final : public Output {
 public:
  explicit RecordingOutput(std::vector<Started>* log) : log_(log) {}
  void start(const Sound& sound, PlayParams p) override {
    log_->push_back({sound.name, p.gain, p.pitch});
  }

 private:
  std::vector<Started>* log_;
};

class AudioServiceTest : public ::testing::Test {
 protected:
  AudioServiceTest() {
    log::setEcho(false);
    log::clear();
  }
  ~AudioServiceTest() override {
    // The output writes to `started` through a pointer, so it is taken out here, before the
    // members are destroyed.
    setOutput(nullptr);
    log::setEcho(true);
  }
  std::vector<Started> started;
};

TEST_F(AudioServiceTest, WithoutAnOutputNothingIsLoadedOrPlayed) {
  ASSERT_FALSE(hasOutput());
  play("no_such_effect_while_silent");
  EXPECT_EQ(log::errorCount(), 0) << "a silent run does not even look for the file";
}

TEST_F(AudioServiceTest, PlaysTheNamedAssetOnTheOutputAndLogsAMissingOneOnce) {
  setOutput(std::make_unique<RecordingOutput>(&started));
  // 0.5 and 1.25 are exact in binary, so the checks below can compare floats for equality.
  play("button_tap", {0.5f, 1.25f});
  play("no_such_effect");
  play("no_such_effect");
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].name, "button_tap");
  EXPECT_EQ(started[0].gain, 0.5f);
  EXPECT_EQ(started[0].pitch, 1.25f);
  EXPECT_EQ(log::errorCount(), 1);
  ASSERT_FALSE(log::lines().empty());
  EXPECT_THAT(log::lines().back().text, HasSubstr("sounds/no_such_effect.wav"));
}

}  // namespace
}  // namespace hh::audio
