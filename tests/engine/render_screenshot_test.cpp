// Draws the example scene through the real window (SDL's offscreen driver unless a display is
// chosen), writes screenshots and probes their pixels. In this file:
//   Pixels, expectColor, registerExampleMask   a screenshot's pixels; the example's spotlight
//   ScreenshotTest                             the window and shot(); skipped without GL ES 3.0
//   ExampleSceneDraws*                         meshes, images, text and the tutorial's mask
//   RadialFill*, ShadowFalls*                  a radial fill turned; a shadow and its switches
//   ImageShaders*, SlantedEdges*               shader defaults, a broken one; antialiasing
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "engine/assets/loader.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "engine/render/camera.h"
#include "engine/render/image_shader.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/texture.h"
#include "engine/render/window.h"
#include "engine/ui/ui.h"
#include "support/temp_dir.h"

namespace hh {
namespace {

// The scene's own draw calls in the last frame: without the pass that takes a frame drawn off
// the window into it, which a desktop window's default way makes once a frame.
int sceneDrawCalls(const Presenter& window) {
  const FrameStats stats = lastFrameStats(window);
  const bool copied =
      stats.antialias == Antialias::OwnTarget || stats.antialias == Antialias::Filter;
  return stats.drawCalls - (copied ? 1 : 0);
}

struct Pixels {
  int w = 0, h = 0;
  std::vector<unsigned char> rgba;
  // x, y in pixels from the bottom-left, as the engine counts them.
  Color at(Vec2 p) const {
    int x = static_cast<int>(p.x), y = h - 1 - static_cast<int>(p.y);
    const unsigned char* c = &rgba[(static_cast<size_t>(y) * w + x) * 4];
    return {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f};
  }
};

void expectColor(Color got, Color want, float tol, const char* what) {
  EXPECT_NEAR(got.r, want.r, tol) << what;
  EXPECT_NEAR(got.g, want.g, tol) << what;
  EXPECT_NEAR(got.b, want.b, tol) << what;
}

// The example scene's spotlight, as a game registers it: dark outside a soft circle whose
// centre is given with y from the top of the screen.
void registerExampleMask() {
  ImageShader mask;
  mask.fragment = R"(#version 300 es
precision highp float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
uniform vec2 uScreen;
uniform vec4 _CircleCenter;
uniform float _Radius, _Softness;
out vec4 fragColor;
void main() {
  vec2 p = vec2(gl_FragCoord.x, uScreen.y - gl_FragCoord.y);
  vec4 c = vColor * texture(uTex, vUv);
  fragColor = vec4(c.rgb, c.a * smoothstep(_Radius - _Softness, _Radius, distance(p, _CircleCenter.xy)));
}
)";
  mask.floats = {{"_Radius", 140}, {"_Softness", 40}};
  mask.vectors = {"_CircleCenter"};
  registerImageShader("circle_mask", std::move(mask));
}

class ScreenshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerExampleMask();
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    log::setEcho(false);
    registerRenderComponents();
    registerUiComponents();
    try {
      window = createWindowPresenter({540, 1080, "handhold test"});
    } catch (const std::exception& e) {
      GTEST_SKIP() << "no window or GL ES 3.0 context can be made here: " << e.what();
    }
    keepFramesForScreenshot(*window);
    world = std::make_unique<World>();
    world->screen() = {window->width(), window->height()};
    // HANDHOLD_KEEP_SCREENSHOTS=DIR keeps the pictures for a look.
    const char* keep = std::getenv("HANDHOLD_KEEP_SCREENSHOTS");
    if (!keep) temp_.emplace("shot");
    dir = keep ? std::filesystem::path(keep) : temp_->path();
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    world.reset();
    window.reset();
    temp_.reset();
    log::setEcho(true);
  }

  Pixels shot(const std::string& name) {
    world->frame(1.0f / 60);
    window->draw(*world);
    std::string path = (dir / name).string(), error;
    EXPECT_TRUE(window->saveScreenshot(path, error)) << error;
    Pixels p;
    int n = 0;
    stbi_set_flip_vertically_on_load(0);  // rows as in the file, top first
    unsigned char* data = stbi_load(path.c_str(), &p.w, &p.h, &n, 4);
    EXPECT_NE(data, nullptr) << path;
    if (data) {
      p.rgba.assign(data, data + static_cast<size_t>(p.w) * p.h * 4);
      stbi_image_free(data);
    }
    window->present();
    return p;
  }

  std::unique_ptr<Presenter> window;
  std::unique_ptr<World> world;
  std::optional<handhold::test::TempDir> temp_;
  std::filesystem::path dir;
};

TEST_F(ScreenshotTest, ExampleSceneDrawsMeshesImagesTextAndTheMaskWhereExpected) {
  auto t = assets::loadTemplate("scenes/examples/render_demo");
  ASSERT_TRUE(t);
  assets::instantiateAll(*world, *t);
  SceneObject* maskCanvas = world->findObject("TutorialCanvas");
  ASSERT_TRUE(maskCanvas);
  maskCanvas->getComponent<Canvas>()->setEnabled(false);
  const float W = static_cast<float>(window->width()), H = static_cast<float>(window->height());

  Pixels plain = shot("plain.png");
  ASSERT_EQ(plain.w, window->width());
  ASSERT_EQ(plain.h, window->height());
  EXPECT_EQ(sceneDrawCalls(*window), 4);  // box, sphere, the two plain images, the label

  Camera* cam = Camera::main(*world);
  ASSERT_TRUE(cam);
  Vec3 box = cam->worldToScreenPoint(world->findObject("RedBox")->transform().position());
  Vec3 sphere = cam->worldToScreenPoint(world->findObject("GreenSphere")->transform().position());
  expectColor(plain.at({box.x, box.y}), {1, 0, 0, 1}, 0.02f,
              "unlit red box at its projected centre");
  Color green = plain.at({sphere.x, sphere.y});
  EXPECT_GT(green.g, 0.3f);
  EXPECT_GT(green.g, green.r * 2);
  expectColor(plain.at({sphere.x + 150, sphere.y}), {0.2f, 0.3f, 0.5f, 1}, 0.02f,
              "background beside the sphere");
  // The panel is 300 x 200 units 40 units in from the lower-left on a 1080-wide reference.
  float s = W / 1080;
  expectColor(plain.at({40 * s + 5, 40 * s + 5}), {0, 0, 1, 1}, 0.02f, "panel's lower-left corner");
  expectColor(plain.at({340 * s - 5, 240 * s - 5}), {0, 0, 1, 1}, 0.02f,
              "panel's upper-right corner");
  expectColor(plain.at({340 * s + 5, 240 * s + 5}), {0.2f, 0.3f, 0.5f, 1}, 0.02f,
              "just outside the panel");
  // The gauge is filled from the left to half its 800 units.
  float gy = 440 * s, left = W / 2 - 400 * s;
  expectColor(plain.at({left + 100 * s, gy}), {1, 0.9f, 0, 1}, 0.02f, "filled part of the gauge");
  expectColor(plain.at({left + 700 * s, gy}), {0.2f, 0.3f, 0.5f, 1}, 0.02f,
              "empty part of the gauge");
  // Some of the label's pixels are white text, and only inside its rectangle.
  int white = 0, whiteOutside = 0;
  for (int y = 0; y < plain.h; ++y)
    for (int x = 0; x < plain.w; x += 2) {
      Color c = plain.at({static_cast<float>(x), static_cast<float>(y)});
      if (c.r > 0.9f && c.g > 0.9f && c.b > 0.9f)
        ++(y > H - 220 * s && y < H - 60 * s ? white : whiteOutside);
    }
  EXPECT_GT(white, 200);
  EXPECT_EQ(whiteOutside, 0);

  // The tutorial's rule: the finger at a bottom-left point, the mask centre at (x, height - y).
  maskCanvas->getComponent<Canvas>()->setEnabled(true);
  auto* finger = world->findObject("Finger")->getComponent<RectTransform>();
  finger->setPosition(Vec3{box.x, box.y, 0});
  auto mask = world->findObject("Mask")->getComponent<Image>()->material();
  mask->setVector("_CircleCenter", {box.x, H - box.y, 0, 0});
  Pixels masked = shot("masked.png");
  EXPECT_EQ(sceneDrawCalls(*window), 6);  // and the mask, and the finger's circle texture

  // Inside the circle (but off the finger) the scene shows as it was.
  Vec2 inside{box.x + 70, box.y};
  expectColor(masked.at(inside), plain.at(inside), 0.02f, "inside the circle");
  // The finger's white circle tints the box pixel towards white.
  Color onFinger = masked.at({box.x, box.y});
  EXPECT_GT(onFinger.g, 0.6f);
  // Outside, the 75% black darkens everything, including the mirrored point a wrong y origin
  // would have cleared.
  for (Vec2 p : {Vec2{box.x, H - box.y}, Vec2{sphere.x, sphere.y}, Vec2{40 * s + 5, 40 * s + 5}}) {
    Color a = plain.at(p), b = masked.at(p);
    EXPECT_NEAR(b.r, a.r * 0.25f, 0.02f) << p.x << "," << p.y;
    EXPECT_NEAR(b.g, a.g * 0.25f, 0.02f) << p.x << "," << p.y;
    EXPECT_NEAR(b.b, a.b * 0.25f, 0.02f) << p.x << "," << p.y;
  }
  // The soft edge lies between the radius minus the softness and the radius (130, 30).
  Color edge = masked.at({box.x, box.y + 115});
  Color edgePlain = plain.at({box.x, box.y + 115});
  float lum = edge.r + edge.g + edge.b, lumPlain = edgePlain.r + edgePlain.g + edgePlain.b;
  EXPECT_LT(lum, lumPlain - 0.02f);
  EXPECT_GT(lum, lumPlain * 0.25f + 0.02f);
}

TEST_F(ScreenshotTest, RadialFillAndRotationFollowTheRectangle) {
  SceneObject& c = world->createObject("Canvas");
  c.addComponent<Canvas>();
  SceneObject& o = world->createObject("Arrow");
  o.transform().setParent(&c.transform(), false);
  Image& img = o.addComponent<Image>();
  img.setColor({1, 0, 0, 1});
  img.setType(Image::Type::Filled);
  img.setFillMethod(Image::FillMethod::Radial360);
  img.setFillOrigin(2);  // from the top
  img.setFillAmount(0.25f);
  RectTransform& rt = img.rectTransform();
  rt.sizeDelta = {200, 200};
  rt.setPosition(Vec3{270, 540, 0});
  Pixels p = shot("radial.png");
  // Clockwise from 12 o'clock through a quarter: the upper-right quadrant only.
  expectColor(p.at({320, 590}), {1, 0, 0, 1}, 0.02f, "upper right");
  expectColor(p.at({220, 590}), {0, 0, 0, 1}, 0.02f, "upper left");
  expectColor(p.at({320, 490}), {0, 0, 0, 1}, 0.02f, "lower right");
  // A quarter turn counter-clockwise moves the filled quadrant to the upper left.
  rt.setEulerAngles({0, 0, 90});
  p = shot("radial_turned.png");
  expectColor(p.at({220, 590}), {1, 0, 0, 1}, 0.02f, "turned: upper left");
  expectColor(p.at({320, 590}), {0, 0, 0, 1}, 0.02f, "turned: upper right");
}

// The renderer keeps the GPU copy of each texture itself: new pixels show at the next frame, a
// destroyed texture draws white, and a texture made where a drawn one lived (its address) shows
// its own pixels, not the copy of the one gone.
TEST_F(ScreenshotTest, EachTextureShowsItsOwnPixelsWhateverLivedAtItsAddressBefore) {
  SceneObject& c = world->createObject("Canvas");
  c.addComponent<Canvas>();
  SceneObject& o = world->createObject("Square");
  o.transform().setParent(&c.transform(), false);
  Image& img = o.addComponent<Image>();
  img.rectTransform().sizeDelta = {200, 200};
  img.rectTransform().setPosition(Vec3{270, 540, 0});
  auto solid = [](Color color) {
    auto t = Texture::create(4, 4);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) t->setPixel(x, y, color);
    t->apply(false);
    return t;
  };
  std::shared_ptr<Texture> first = solid({1, 0, 0, 1});
  img.setTexture(first);
  expectColor(shot("texture_red.png").at({270, 540}), {1, 0, 0, 1}, 0.01f, "its pixels");
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) first->setPixel(x, y, {0, 1, 0, 1});
  first->apply(false);
  expectColor(shot("texture_green.png").at({270, 540}), {0, 1, 0, 1}, 0.01f, "its new pixels");
  first->destroy();
  expectColor(shot("texture_gone.png").at({270, 540}), {1, 1, 1, 1}, 0.01f, "destroyed: white");

  const Texture* address = first.get();
  img.setTexture(nullptr);
  first.reset();
  std::vector<std::shared_ptr<Texture>> elsewhere;
  std::shared_ptr<Texture> again;
  while (!again && elsewhere.size() < 64) {
    auto t = solid({0, 0, 1, 1});
    t->apply(false);  // at the version the one gone had, so only its going tells them apart
    (t.get() == address ? again : elsewhere.emplace_back()) = std::move(t);
  }
  img.setTexture(again ? again : elsewhere.back());
  expectColor(shot("texture_blue.png").at({270, 540}), {0, 0, 1, 1}, 0.01f,
              again ? "a new texture at the old address" : "a new texture");
}

// A wall behind a box, and the light at a known slant: the box's shadow lands on the wall where
// the light's ray through the box meets it, darkened by the light's shadow strength, and only
// when the light, the caster and the wall all take part.
TEST_F(ScreenshotTest, ShadowFallsOnTheWallWhereTheLightSays) {
  SceneObject& cam = world->createObject("Camera");
  cam.transform().setPosition({0, 0, -10});
  cam.addComponent<Camera>().backgroundColor = {0, 0, 0, 1};
  SceneObject& lightObject = world->createObject("Light");
  lightObject.transform().setEulerAngles({40, 0, 0});
  Light& light = lightObject.addComponent<Light>();
  light.shadows = true;
  light.shadowStrength = 0.7f;
  auto wallMat = Material::create(Material::Shader::Lit, {0.8f, 0.8f, 0.8f, 1});
  auto boxMat = Material::create(Material::Shader::Unlit, {1, 0, 0, 1});
  SceneObject& wall = world->createObject("Wall");
  wall.transform().setPosition({0, 0, 2});
  wall.transform().setLocalScale({14, 14, 0.2f});
  auto& wallRenderer = wall.addComponent<MeshRenderer>();
  wallRenderer.mesh = Mesh::primitive("box");
  wallRenderer.setMaterial(wallMat);
  SceneObject& box = world->createObject("Box");
  auto& boxRenderer = box.addComponent<MeshRenderer>();
  boxRenderer.mesh = Mesh::primitive("box");
  boxRenderer.setMaterial(boxMat);

  Vec3 dir = (lightObject.transform().rotation() * Vec3{0, 0, 1}).normalized();
  ASSERT_GT(dir.z, 0.5f);
  const float wallFront = 1.9f;
  Vec3 shaded = dir * (wallFront / dir.z);    // the ray through the box's centre
  Vec3 lit{-shaded.x, -shaded.y, wallFront};  // as far off on the other side
  Camera& camera = *cam.getComponent<Camera>();
  Vec3 shadedPx = camera.worldToScreenPoint(shaded), litPx = camera.worldToScreenPoint(lit);
  const Color ambient = RenderSettings::of(*world).ambient;
  auto wallColor = [&](float direct) {
    return Color{0.8f * (ambient.r + direct), 0.8f * (ambient.g + direct),
                 0.8f * (ambient.b + direct), 1};
  };
  const Color full = wallColor(dir.z), dark = wallColor(dir.z * (1 - 0.7f));

  struct Case {
    const char* what;
    bool lightShadows, casts, receives, shadowed;
  };
  const Case cases[] = {
      {"all on", true, true, true, true},
      {"light without shadows", false, true, true, false},
      {"box does not cast", true, false, true, false},
      {"wall does not receive", true, true, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    light.shadows = k.lightShadows;
    boxMat->castShadows = k.casts;
    wallMat->receiveShadows = k.receives;
    Pixels p = shot(std::string("shadow_") + (k.shadowed ? "on" : "off") + ".png");
    expectColor(p.at({litPx.x, litPx.y}), full, 0.03f, "wall away from the shadow");
    expectColor(p.at({shadedPx.x, shadedPx.y}), k.shadowed ? dark : full, 0.03f,
                "wall behind the box along the light");
    expectColor(p.at({270, 540}), {1, 0, 0, 1}, 0.02f, "the box itself");
  }
  // The wall and the box draw once each, and the casters' one mesh once more into the map.
  light.shadows = true;
  boxMat->castShadows = true;
  wallMat->receiveShadows = true;
  shot("shadow_count.png");
  EXPECT_EQ(sceneDrawCalls(*window), 3);
}

// An image shader's unset float takes its registered default; one that does not build is
// logged once and its images draw plain, as if they had no shader.
TEST_F(ScreenshotTest, ImageShadersTakeDefaultsAndOneThatDoesNotBuildDrawsPlain) {
  ImageShader broken;
  broken.fragment = "#version 300 es\nthis is not GLSL\n";
  registerImageShader("test_broken", broken);
  SceneObject& c = world->createObject("Canvas");
  c.addComponent<Canvas>();
  auto image = [&](const char* name, std::shared_ptr<Material> mat, Vec3 at) {
    SceneObject& o = world->createObject(name);
    o.transform().setParent(&c.transform(), false);
    Image& img = o.addComponent<Image>();
    img.setMaterial(std::move(mat));
    img.rectTransform().sizeDelta = {200, 200};
    img.rectTransform().setPosition(at);
  };
  // Centre (100, 980) from the top is (100, 100) from the bottom; the radius is left unset.
  auto spot = Material::image("circle_mask", {1, 0, 0, 1});
  spot->setVector("_CircleCenter", {100, 980, 0, 0});
  spot->setFloat("_Softness", 1);
  image("Spot", spot, {100, 100, 0});
  image("Broken", Material::image("test_broken", {0, 1, 0, 1}), {400, 900, 0});
  log::clear();
  Pixels p = shot("image_shaders.png");
  // Clear inside the default radius of 140 (137 off, on the diagonal), red just past it (140.7).
  expectColor(p.at({100, 100}), {0, 0, 0, 1}, 0.02f, "spot: the circle's centre");
  expectColor(p.at({100 + 97, 100 + 97}), {0, 0, 0, 1}, 0.02f, "spot: inside the radius");
  expectColor(p.at({100 + 99, 100 + 99}), {1, 0, 0, 1}, 0.02f, "spot: past the radius");
  expectColor(p.at({400, 900}), {0, 1, 0, 1}, 0.02f, "broken shader: drawn plain");
  int errors = 0;
  for (const log::Line& l : log::lines())
    errors += l.level == log::Level::Error && l.text.find("test_broken") != std::string::npos;
  EXPECT_EQ(errors, 1);
  shot("image_shaders_again.png");
  EXPECT_EQ(log::errorCount(), 1);  // not again on the next frame
}

// A slanted white box on black: each way of smoothing leaves blended pixels along its two
// slanted sides, where plain drawing leaves none; a frame drawn off the window costs one more
// draw call, the copy into it. A slanted square on the canvas above it is multisampled with
// the scene, and left alone by the smoothing pass, which would soften text.
TEST_F(ScreenshotTest, SlantedEdgesAreSmoothedEachWay) {
  SceneObject& cam = world->createObject("Camera");
  cam.transform().setPosition({0, 0, -10});
  cam.addComponent<Camera>().backgroundColor = {0, 0, 0, 1};
  SceneObject& box = world->createObject("Box");
  box.transform().setEulerAngles({0, 0, 20});
  box.transform().setLocalScale({3, 3, 3});
  auto& r = box.addComponent<MeshRenderer>();
  r.mesh = Mesh::primitive("box");
  r.setMaterial(Material::create(Material::Shader::Unlit, {1, 1, 1, 1}));
  SceneObject& canvas = world->createObject("Canvas");
  canvas.addComponent<Canvas>();
  SceneObject& square = world->createObject("Square");
  square.transform().setParent(&canvas.transform(), false);
  Image& img = square.addComponent<Image>();
  img.setColor({1, 1, 1, 1});
  img.rectTransform().sizeDelta = {150, 150};
  img.rectTransform().setPosition(Vec3{270, 930, 0});
  img.rectTransform().setEulerAngles({0, 0, 20});
  auto blendedIn = [](const Pixels& p, int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < p.w; ++x) {
        float g = p.at({static_cast<float>(x), static_cast<float>(y)}).g;
        n += g > 0.1f && g < 0.9f;
      }
    return n;
  };

  struct Case {
    const char* what;
    Antialias asked;
    bool multisampled, smoothed;
    int drawCalls;
  };
  const Case cases[] = {
      {"auto", Antialias::Auto, true, true, -1},  // the context's own or the target
      {"own target", Antialias::OwnTarget, true, true, 3},
      {"smoothing pass", Antialias::Filter, false, true, 3},
      {"off", Antialias::Off, false, false, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    window.reset();
    window = createWindowPresenter({540, 1080, "handhold test", k.asked});
    keepFramesForScreenshot(*window);
    Pixels p = shot(std::string("edges_") + k.what + ".png");
    FrameStats stats = lastFrameStats(*window);
    if (k.asked != Antialias::Auto) {
      EXPECT_EQ(stats.antialias, k.asked);
    }
    EXPECT_EQ(stats.samples >= 2, k.multisampled);
    if (k.drawCalls > 0) {
      EXPECT_EQ(stats.drawCalls, k.drawCalls);
    }
    expectColor(p.at({270, 540}), {1, 1, 1, 1}, 0.01f, "inside the box");
    expectColor(p.at({20, 540}), {0, 0, 0, 1}, 0.01f, "beside the box");
    expectColor(p.at({270, 930}), {1, 1, 1, 1}, 0.01f, "inside the square");
    const int blended = blendedIn(p, 300, 780), squareBlended = blendedIn(p, 800, 1060);
    if (k.smoothed) {
      EXPECT_GT(blended, 300);  // a few per row along the two slanted sides
    } else {
      EXPECT_EQ(blended, 0);
    }
    if (k.multisampled) {
      EXPECT_GT(squareBlended, 100);
    } else {
      EXPECT_EQ(squareBlended, 0);
    }
  }
}

}  // namespace
}  // namespace hh
