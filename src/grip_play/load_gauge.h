// The heart gauge's arithmetic: the window of joint-load samples, its mean and its bands, and
// how much of the last second the heart showed red. No scene objects: the controller shows it.
#pragma once

#include <cstddef>
#include <vector>

namespace handhold {

class Grip;

class LoadGauge {
 public:
  // One sample a physics step: the heaviest joint's force or torque as a fraction of its limit.
  static constexpr size_t kWindowSamples = 20;
  // The band lines, as that fraction; strict, so exactly 0.2 is green and exactly 0.35 amber.
  static constexpr float kAmberAbove = 0.2f;
  static constexpr float kRedAbove = 0.35f;
  // The heart's beat speeds of green, amber and red.
  static constexpr float kBeatSpeeds[3] = {1, 2, 3};
  // How far back the heart's red is counted, seconds.
  static constexpr float kRedMemorySeconds = 1.0f;

  // stepSeconds: the physics step, from which the red memory's length in steps follows.
  explicit LoadGauge(float stepSeconds);

  // This step's sample of the grips' joints.
  static float sampleOf(const std::vector<Grip*>& grips);
  // 0 green, 1 amber, 2 red.
  static int bandOf(float gauge);

  // Adds this step's sample, drops the oldest, and notes the band it brings; returns the mean.
  float add(float sample);
  float mean() const;
  // The highest of the latest n samples (the whole window at most).
  float peakOfLatest(size_t n) const;
  float latest() const { return samples_.back(); }
  const std::vector<float>& samples() const { return samples_; }
  int band() const { return band_; }
  // Seconds of red within the last kRedMemorySeconds.
  float redSeconds() const { return static_cast<float>(redCount_) * stepSeconds_; }
  // Back to a calm heart: the window of zeros and no red remembered (a start, a win).
  void calm();

 private:
  float stepSeconds_;
  std::vector<float> samples_;
  // The band of each remembered step: red or not, and where the next one goes.
  std::vector<bool> redSteps_;
  size_t redAt_ = 0;
  int redCount_ = 0;
  int band_ = 0;
};

}  // namespace handhold
