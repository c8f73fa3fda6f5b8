// The grip heart read without colour: a shape per band, a pulse in red, and band colours that
// stay apart for the common colour-vision deficiencies.
#include "app/heart_look.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "engine/core/world.h"
#include "engine/ui/ui.h"
#include "grip_play/constants.h"

namespace handhold {
namespace {

TEST(HeartLook, EachBandHasItsOwnShape) {
  struct Point {
    float x, y;
    bool whole, cracked, broken;
  };
  const Point points[] = {
      {-0.077f, 0.3f, true, false, false},  // on the crack, above the middle
      {-0.064f, -0.4f, true, true, false},  // on the split, below the middle: only broken is open
      {-0.45f, 0.2f, true, true, true},     // the left lobe
      {0.45f, 0.2f, true, true, true},      // the right lobe
      {0, 0.95f, false, false, false},      // the notch at the top
  };
  for (const Point& p : points) {
    SCOPED_TRACE(std::to_string(p.x) + ", " + std::to_string(p.y));
    EXPECT_EQ(HeartLook::inside(0, p.x, p.y), p.whole);
    EXPECT_EQ(HeartLook::inside(1, p.x, p.y), p.cracked);
    EXPECT_EQ(HeartLook::inside(2, p.x, p.y), p.broken);
  }
  // Apart over more than a sliver: at least 1.5% of the square between any two shapes.
  for (auto [a, b] : {std::pair{0, 1}, {0, 2}, {1, 2}}) {
    int differ = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x)
        differ += HeartLook::inside(a, x / 50.0f - 0.99f, y / 50.0f - 0.99f) !=
                  HeartLook::inside(b, x / 50.0f - 0.99f, y / 50.0f - 0.99f);
    EXPECT_GT(differ, 150) << HeartLook::markName(a) << " against " << HeartLook::markName(b);
  }
}

TEST(HeartLook, OnlyTheRedBandPulses) {
  hh::World world;
  hh::SceneObject& heart = world.createObject("Heart");
  heart.addComponent<hh::RectTransform>();
  auto child = [&](const char* name) -> hh::Image& {
    hh::SceneObject& o = world.createObject(name);
    o.transform().setParent(&heart.transform(), false);
    o.addComponent<hh::RectTransform>();
    return o.addComponent<hh::Image>();
  };
  hh::Image& fill = child("Fill");
  hh::Image& outline = child("Outline");
  HeartLook& look = HeartLook::attach(heart, fill, outline);
  for (int band : {0, 1, 2}) {
    SCOPED_TRACE(band);
    float low = 1, high = 0;
    for (int i = 0; i < 40; ++i) {
      look.show(band, i * 0.02);
      low = std::min(low, look.pulse()->color().a);
      high = std::max(high, look.pulse()->color().a);
    }
    EXPECT_EQ(fill.texture(), HeartLook::shape(band));
    EXPECT_EQ(outline.texture(), HeartLook::shape(band));
    if (band == 2) {
      EXPECT_LT(low, 0.3f);
      EXPECT_GT(high, 0.8f);
    } else {
      EXPECT_EQ(high, 0.0f) << "no pulse";
    }
  }
}

// Colour-vision deficiency simulated at full severity (Machado, Oliveira and Fernandes, 2009)
// in linear light: every pair of band colours stays at least 0.3 apart in sRGB.
TEST(HeartLook, TheBandColoursStayApartForCommonColourBlindness) {
  using Matrix = std::array<std::array<float, 3>, 3>;
  struct Vision {
    const char* name;
    Matrix m;
  };
  const Vision visions[] = {
      {"normal", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
      {"protanopia",
       {{{0.152286f, 1.052583f, -0.204868f},
         {0.114503f, 0.786281f, 0.099216f},
         {-0.003882f, -0.048116f, 1.051998f}}}},
      {"deuteranopia",
       {{{0.367322f, 0.860646f, -0.227968f},
         {0.280085f, 0.672501f, 0.047413f},
         {-0.011820f, 0.042940f, 0.968881f}}}},
      {"tritanopia",
       {{{1.255528f, -0.076749f, -0.178779f},
         {-0.078411f, 0.930809f, 0.147602f},
         {0.004733f, 0.691367f, 0.303900f}}}},
  };
  auto toLinear = [](float v) {
    return v > 0.04045f ? std::pow((v + 0.055f) / 1.055f, 2.4f) : v / 12.92f;
  };
  auto toSrgb = [](float v) {
    v = std::clamp(v, 0.0f, 1.0f);
    return v > 0.0031308f ? 1.055f * std::pow(v, 1 / 2.4f) - 0.055f : 12.92f * v;
  };
  const hh::Color bands[] = {Constants::heartColor1, Constants::heartColor2,
                             Constants::heartColor3};
  for (const Vision& v : visions) {
    SCOPED_TRACE(v.name);
    std::array<std::array<float, 3>, 3> seen{};
    for (int b = 0; b < 3; ++b) {
      const float lin[3] = {toLinear(bands[b].r), toLinear(bands[b].g), toLinear(bands[b].b)};
      for (int i = 0; i < 3; ++i)
        seen[b][i] = toSrgb(v.m[i][0] * lin[0] + v.m[i][1] * lin[1] + v.m[i][2] * lin[2]);
    }
    for (auto [a, b] : {std::pair{0, 1}, {0, 2}, {1, 2}}) {
      const float d =
          std::hypot(seen[a][0] - seen[b][0], seen[a][1] - seen[b][1], seen[a][2] - seen[b][2]);
      EXPECT_GE(d, 0.3f) << "bands " << a << " and " << b;
    }
  }
}

}  // namespace
}  // namespace handhold
