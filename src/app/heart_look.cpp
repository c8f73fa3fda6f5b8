#include "app/heart_look.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "app/ui_build.h"
#include "engine/render/texture.h"
#include "engine/ui/ui.h"

namespace handhold {
namespace {

bool heart(float x, float y) {
  // (x^2 + y^2 - 1)^3 - x^2 y^3 <= 0, fitted into the square.
  x *= 1.2f, y = y * 1.25f + 0.15f;
  const float a = x * x + y * y - 1;
  return a * a * a - x * x * y * y * y <= 0;
}

// The crack: a zigzag down from the notch at the top, x as a function of y.
float crackX(float y) {
  static constexpr std::array<std::array<float, 2>, 6> kPoints{{{0.0f, 0.75f},
                                                                {-0.16f, 0.4f},
                                                                {0.13f, 0.05f},
                                                                {-0.12f, -0.3f},
                                                                {0.06f, -0.62f},
                                                                {0.0f, -1.0f}}};
  if (y >= kPoints.front()[1]) return kPoints.front()[0];
  for (size_t i = 1; i < kPoints.size(); ++i)
    if (y >= kPoints[i][1]) {
      const float t = (y - kPoints[i - 1][1]) / (kPoints[i][1] - kPoints[i - 1][1]);
      return kPoints[i - 1][0] + (kPoints[i][0] - kPoints[i - 1][0]) * t;
    }
  return kPoints.back()[0];
}

constexpr hh::Color kPulse{1, 0.25f, 0.1f, 1};

}  // namespace

bool HeartLook::inside(int band, float x, float y) {
  const float off = x - crackX(y);
  switch (band) {
    case 0:
      return heart(x, y);
    case 1:
      // A crack from the notch to the middle.
      return heart(x, y) && !(y > -0.05f && std::fabs(off) < 0.09f);
    default: {
      // Split all the way down, the halves pulled apart and tipped outward.
      if (std::fabs(off) < 0.09f) return false;
      const float side = off < 0 ? -1.0f : 1.0f;
      return heart(x - side * 0.12f, y + 0.06f * side * x);
    }
  }
}

const char* HeartLook::markName(int band) {
  static const char* const kNames[] = {"whole", "cracked", "broken"};
  return kNames[std::clamp(band, 0, 2)];
}

std::shared_ptr<hh::Texture> HeartLook::shape(int band) {
  static std::array<std::shared_ptr<hh::Texture>, 3> made;
  band = std::clamp(band, 0, 2);
  if (made[band] && !made[band]->destroyed()) return made[band];
  // Made when first drawn: a headless run never pays for it.
  auto t = hh::coverageTexture(128, [band](float x, float y) { return inside(band, x, y); });
  made[band] = t;
  return t;
}

HeartLook& HeartLook::attach(hh::SceneObject& heart, hh::Image& fill, hh::Image& outline) {
  HeartLook& look = heart.addComponent<HeartLook>();
  look.fill_ = &fill;
  look.outline_ = &outline;
  const hh::Color clear{kPulse.r, kPulse.g, kPulse.b, 0};
  hh::RectTransform& ring =
      ui_build::rect(heart, "Pulse", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {210, 210}}, &clear);
  look.pulse_ = ring.object().getComponent<hh::Image>();
  look.pulse_->setTexture(hh::Texture::load("ring"));
  return look;
}

void HeartLook::show(int band, double seconds) {
  if (band != shown_) {
    fill_->setTexture(shape(band));
    outline_->setTexture(shape(band));
    shown_ = band;
  }
  // Three pulses a second, from faint to strong, in red only.
  const float wave = 0.5f + 0.5f * static_cast<float>(std::sin(seconds * 2 * 3.14159265 * 3));
  hh::Color c = kPulse;
  c.a = band == 2 ? 0.25f + 0.6f * wave : 0;
  pulse_->setColor(c);
}

}  // namespace handhold
