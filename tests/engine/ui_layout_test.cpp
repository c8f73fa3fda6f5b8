// Canvas scaling and rectangle layout over a table of screens, headless.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/assets/loader.h"
#include "engine/core/world.h"
#include "engine/ui/ui.h"

namespace hh {
namespace {

class UiLayoutTest : public ::testing::Test {
 protected:
  Canvas& canvas(Vec2 reference, float match) {
    SceneObject& o = world.createObject("Canvas");
    Canvas& c = o.addComponent<Canvas>();
    CanvasScaler& s = o.addComponent<CanvasScaler>();
    s.referenceResolution = reference;
    s.matchWidthOrHeight = match;
    return c;
  }
  RectTransform& rect(Component& parent, const std::string& name = "Rect") {
    SceneObject& o = world.createObject(name);
    o.transform().setParent(&parent.transform(), false);
    return o.addComponent<RectTransform>();
  }
  World world;
};

void expectNear(Vec2 a, Vec2 b, float tol = 1e-2f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
}

struct ScreenCase {
  int w, h;
  float match;
  float factor;  // for a 1080 x 1920 reference
};
// Width ratio w/1080, height ratio h/1920, blended in log space.
const ScreenCase kScreens[] = {
    {1080, 2160, 0, 1.0f},       {1080, 2160, 1, 1.125f},       {1080, 2160, 0.5f, 1.0606602f},
    {1080, 1920, 0, 1.0f},       {1080, 1920, 1, 1.0f},         {720, 1440, 0, 0.6666667f},
    {720, 1440, 1, 0.75f},       {540, 1080, 0.5f, 0.5303301f}, {1440, 2560, 1, 1.3333333f},
    {1920, 1080, 0, 1.7777778f}, {1920, 1080, 1, 0.5625f},
};

TEST_F(UiLayoutTest, ScalerFactorBlendsWidthAndHeightInLogSpace) {
  for (const ScreenCase& k : kScreens) {
    SCOPED_TRACE(::testing::Message() << k.w << "x" << k.h << " match " << k.match);
    world.screen() = {k.w, k.h};
    Canvas& c = canvas({1080, 1920}, k.match);
    EXPECT_NEAR(c.scaleFactor(), k.factor, 1e-5);
    EXPECT_NEAR(c.size().x * k.factor, k.w, 1e-2);
    c.object().destroy();
  }
}

TEST_F(UiLayoutTest, AnchoredRectanglesLandOnTheRightPixels) {
  for (const ScreenCase& k : kScreens) {
    SCOPED_TRACE(::testing::Message() << k.w << "x" << k.h << " match " << k.match);
    world.screen() = {k.w, k.h};
    Canvas& c = canvas({1080, 1920}, k.match);
    float s = k.factor, W = static_cast<float>(k.w), H = static_cast<float>(k.h);

    RectTransform& full = rect(c, "Full");
    full.stretchToParent();
    auto fc = full.screenCorners();
    expectNear(fc[0], {0, 0});
    expectNear(fc[2], {W, H});
    EXPECT_NEAR(full.rect().width, W, 1e-2);

    // A 200 x 100 button 20 units in from the lower-right corner.
    RectTransform& button = rect(c, "Button");
    button.anchorMin = button.anchorMax = {1, 0};
    button.pivot = {1, 0};
    button.anchoredPosition = {-20, 20};
    button.sizeDelta = {200, 100};
    auto bc = button.screenCorners();
    expectNear(bc[3], {W - 20 * s, 20 * s});
    expectNear(bc[1], {W - 220 * s, 120 * s});
    expectNear(Vec2{button.position().x, button.position().y}, {W - 20 * s, 20 * s});
    EXPECT_NEAR(button.rect().width, 200 * s, 1e-3);
    EXPECT_NEAR(button.rect().x, -200 * s, 1e-3);

    // A top bar: stretched across, 150 units tall, pinned to the top.
    RectTransform& bar = rect(c, "Bar");
    bar.anchorMin = {0, 1};
    bar.anchorMax = {1, 1};
    bar.pivot = {0.5f, 1};
    bar.sizeDelta = {0, 150};
    auto rc = bar.screenCorners();
    expectNear(rc[0], {0, H - 150 * s});
    expectNear(rc[2], {W, H});
    c.object().destroy();
    world.frame(0.02f);
  }
}

TEST_F(UiLayoutTest, OffsetSettersMoveOneEdgeAndKeepTheOther) {
  struct Case {
    Vec2 pivot, offMin, offMax;
  };
  const Case cases[] = {{{0.5f, 0.5f}, {10, 20}, {-30, -40}},
                        {{0, 1}, {5, 0}, {0, -5}},
                        {{1, 0.25f}, {-50, 7}, {60, 90}}};
  world.screen() = {1000, 2000};
  Canvas& c = canvas({1000, 2000}, 0);
  for (const Case& k : cases) {
    RectTransform& r = rect(c);
    r.anchorMin = {0.1f, 0.2f};
    r.anchorMax = {0.9f, 0.6f};
    r.pivot = k.pivot;
    r.setOffsetMin(k.offMin);
    r.setOffsetMax(k.offMax);
    expectNear(r.offsetMin(), k.offMin, 1e-4f);
    expectNear(r.offsetMax(), k.offMax, 1e-4f);
    auto cs = r.screenCorners();
    // Anchors span x 100..900, y 400..1200 on this 1:1 canvas.
    expectNear(cs[0], {100 + k.offMin.x, 400 + k.offMin.y});
    expectNear(cs[2], {900 + k.offMax.x, 1200 + k.offMax.y});
  }
}

TEST_F(UiLayoutTest, PositionIsThePivotInPixelsThroughScaledRotatedParents) {
  world.screen() = {1080, 2160};
  Canvas& c = canvas({540, 1080}, 1);  // factor 2
  RectTransform& parent = rect(c, "Parent");
  parent.anchoredPosition = {50, -100};
  parent.transform().setLocalEulerAngles({0, 0, 90});
  parent.transform().setLocalScale({1.5f, 1.5f, 1});
  RectTransform& child = rect(parent, "Child");
  child.anchoredPosition = {40, 0};
  // The parent's pivot sits at the canvas centre + (50, -100) units; the child is 40 units along
  // the parent's x axis, which the quarter turn points up the screen, scaled 1.5 and then 2.
  Vec3 p = child.position();
  EXPECT_NEAR(p.x, 540 + 100, 1e-2);
  EXPECT_NEAR(p.y, 1080 - 200 + 120, 1e-2);
  // setPosition puts the pivot on the pixel whatever lies above it.
  child.setPosition(Vec3{300, 700, 5});
  EXPECT_NEAR(child.position().x, 300, 1e-2);
  EXPECT_NEAR(child.position().y, 700, 1e-2);
  EXPECT_EQ(child.position().z, 0);
  EXPECT_TRUE(child.containsScreenPoint({300, 700}));
}

TEST_F(UiLayoutTest, EulerAnglesTurnAndForeshortenTheRectangle) {
  world.screen() = {1000, 1000};
  Canvas& c = canvas({1000, 1000}, 0);
  RectTransform& r = rect(c);
  r.sizeDelta = {200, 100};
  r.setEulerAngles({0, 0, 90});
  EXPECT_NEAR(r.eulerAngles().z, 90, 1e-3);
  auto cs = r.screenCorners();
  // Turned counter-clockwise: the lower-left corner moves to the lower right.
  expectNear(cs[0], {550, 400});
  EXPECT_TRUE(r.containsScreenPoint({500, 590}));
  EXPECT_FALSE(r.containsScreenPoint({590, 500}));
  // A turn about the vertical axis narrows it, as the finger cursor's -75 degrees does.
  r.setEulerAngles({0, -75, 0});
  cs = r.screenCorners();
  EXPECT_NEAR(cs[2].x - cs[1].x, 200 * std::cos(75 * kDegToRad), 1e-2);
  EXPECT_NEAR(cs[1].y - cs[0].y, 100, 1e-2);
  EXPECT_NEAR(r.eulerAngles().y, 285, 1e-2);
}

TEST_F(UiLayoutTest, SceneFileOffsetsWaitForThePivot) {
  registerUiComponents();
  world.screen() = {800, 600};
  // Keys are read in name order, so offsetMin arrives before pivot; the result must not depend on
  // it.
  auto t =
      assets::parseTemplate(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}],
      "children": [{"name": "Panel", "components": [{"type": "RectTransform", "anchorMin": [0, 0],
        "anchorMax": [1, 1], "pivot": [0, 1], "offsetMin": [10, 20], "offsetMax": [-30, -40]}]}]}]})",
                            "panel.json");
  assets::instantiateAll(world, *t);
  auto* r = world.findObject("Panel")->getComponent<RectTransform>();
  auto cs = r->screenCorners();
  expectNear(cs[0], {10, 20});
  expectNear(cs[2], {770, 560});
}

TEST_F(UiLayoutTest, AnimatorPulsesScaleAtItsSpeed) {
  world.screen() = {800, 600};
  Canvas& c = canvas({800, 600}, 0);
  RectTransform& a = rect(c, "A");
  RectTransform& b = rect(c, "B");
  a.transform().setLocalScale({2, 2, 1});
  Animator& slow = a.object().addComponent<Animator>();
  Animator& fast = b.object().addComponent<Animator>();
  fast.setSpeed(3);
  float peakSlow = 0, peakFast = 0;
  for (int i = 0; i < 50; ++i) {  // one second
    world.frame(0.02f);
    peakSlow = std::max(peakSlow, a.transform().localScale().x);
    peakFast = std::max(peakFast, b.transform().localScale().x);
  }
  auto offBeat = [](float phase) { return std::min(phase, 1 - phase); };
  EXPECT_LT(offBeat(slow.phase()), 1e-3);  // one whole beat
  EXPECT_LT(offBeat(fast.phase()), 1e-3);  // three
  EXPECT_NEAR(peakSlow, 2 * (1 + slow.amplitude), 0.02);
  EXPECT_GT(peakFast, 1.1f);
  // The pulse scales the rectangle about its pivot.
  EXPECT_NEAR(b.rect().width, 100, 1e-3);
  auto cs = b.screenCorners();
  EXPECT_NEAR(cs[2].x - cs[1].x, 100 * b.transform().localScale().x, 1e-2);
  a.object().setActive(false);
  EXPECT_EQ(a.transform().localScale(), (Vec3{2, 2, 1}));
}

}  // namespace
}  // namespace hh
