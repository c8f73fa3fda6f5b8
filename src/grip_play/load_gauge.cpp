/*
 * Turns joint loads into a smoothed gauge. Each step's sample enters a sliding window, the
 * window's mean picks the band, and a ring of red flags with a running count remembers how long
 * the band was red.
 */
#include "grip_play/load_gauge.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "grip_play/constants.h"
#include "grip_play/grip.h"

namespace handhold {

LoadGauge::LoadGauge(float stepSeconds)
    : stepSeconds_(stepSeconds),
      samples_(kWindowSamples, 0.0f),
      redSteps_(static_cast<size_t>(std::max(1L, std::lround(kRedMemorySeconds / stepSeconds))),
                false) {}

// The largest force and the largest torque may come from different joints. With no joints the
// sample is 0.
float LoadGauge::sampleOf(const std::vector<Grip*>& grips) {
  float maxForce = 0, maxTorque = 0;
  for (const Grip* g : grips) {
    if (!g->joint) continue;
    maxForce = std::max(maxForce, g->joint->currentForce().length());
    maxTorque = std::max(maxTorque, g->joint->currentTorque().length());
  }
  return std::max(maxForce / Constants::jointForceLimit, maxTorque / Constants::jointTorqueLimit);
}

int LoadGauge::bandOf(float gauge) {
  if (gauge > kRedAbove) return 2;
  if (gauge > kAmberAbove) return 1;
  return 0;
}

float LoadGauge::add(float sample) {
  samples_.erase(samples_.begin());
  samples_.push_back(sample);
  const float gauge = mean();
  band_ = bandOf(gauge);
  const bool red = band_ == 2;
  // The flag about to be overwritten leaves the count as the new one enters: red over red adds 0,
  // green over red takes 1 away.
  redCount_ += static_cast<int>(red) - static_cast<int>(redSteps_[redAt_]);
  redSteps_[redAt_] = red;
  redAt_ = (redAt_ + 1) % redSteps_.size();
  return gauge;
}

float LoadGauge::mean() const {
  return std::accumulate(samples_.begin(), samples_.end(), 0.0f) /
         static_cast<float>(samples_.size());
}

float LoadGauge::peakOfLatest(size_t n) const {
  const auto from = samples_.end() - static_cast<std::ptrdiff_t>(std::min(n, samples_.size()));
  return *std::max_element(from, samples_.end());
}

// The ring's write position can stay where it is, because every slot is now equal.
void LoadGauge::calm() {
  std::fill(samples_.begin(), samples_.end(), 0.0f);
  std::fill(redSteps_.begin(), redSteps_.end(), false);
  redCount_ = 0;
  band_ = 0;
}

}  // namespace handhold
