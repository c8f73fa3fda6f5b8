// Target: building one frame's draw list for 200 mesh objects and 30 UI elements takes under
// 0.5 ms of CPU; a game scene, every grip level included, draws in fewer than 60 draw calls
// with its shadows.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "app/scene_loader.h"
#include "bench_folder.h"
#include "engine/assets/loader.h"
#include "engine/core/world.h"
#include "engine/platform/files.h"
#include "engine/platform/log.h"
#include "engine/render/camera.h"
#include "engine/render/draw_list.h"
#include "engine/render/font.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/ui.h"
#include "game_registry.h"
#include "store/data_serializer.h"

namespace {

using namespace hh;

// 200 meshes in 40 groups of five (a body with parts), 4 materials and 3 meshes, and a HUD of
// 20 images (5 filled, radial and horizontal), 5 texts and 5 images on a second canvas.
void buildScene(World& world) {
  world.screen() = {1080, 2160};
  SceneObject& cam = world.createObject("Main Camera");
  cam.setTag("MainCamera");
  cam.transform().setPosition({0, 3, -12});
  cam.addComponent<Camera>();
  world.createObject("Light").addComponent<Light>();
  std::shared_ptr<Material> mats[4];
  for (int i = 0; i < 4; ++i)
    mats[i] = Material::create(Material::Shader::Lit, {0.2f * i, 0.5f, 0.7f, 1});
  std::shared_ptr<Mesh> meshes[3] = {Mesh::box(), Mesh::sphere(), Mesh::capsule()};
  for (int g = 0; g < 40; ++g) {
    SceneObject& root = world.createObject("Group");
    root.transform().setPosition({(g % 8) - 4.0f, (g / 8) * 1.5f, 0});
    for (int k = 0; k < 5; ++k) {
      SceneObject& o = k == 0 ? root : world.createObject("Part");
      if (k) {
        o.transform().setParent(&root.transform(), false);
        o.transform().setLocalPosition({0.2f * k, 0.1f * k, 0});
        o.transform().setLocalEulerAngles({10.0f * k, 5.0f * g, 0});
      }
      auto& r = o.addComponent<MeshRenderer>();
      r.mesh = meshes[(g + k) % 3];
      r.setMaterial(mats[(g * 5 + k) % 4]);
    }
  }
  auto makeCanvas = [&](int order) -> SceneObject& {
    SceneObject& c = world.createObject("Canvas");
    c.addComponent<Canvas>().sortingOrder = order;
    auto& s = c.addComponent<CanvasScaler>();
    s.referenceResolution = {1080, 1920};
    c.addComponent<GraphicRaycaster>();
    return c;
  };
  SceneObject& hud = makeCanvas(0);
  auto child = [&](SceneObject& parent, const char* name) -> SceneObject& {
    SceneObject& o = world.createObject(name);
    o.transform().setParent(&parent.transform(), false);
    return o;
  };
  for (int i = 0; i < 20; ++i) {
    Image& img = child(hud, "Image").addComponent<Image>();
    img.rectTransform().anchoredPosition = {-400.0f + 40 * i, 600.0f - 30 * i};
    img.rectTransform().setEulerAngles({0, 0, 9.0f * i});
    if (i % 4 == 0) {
      img.setType(Image::Type::Filled);
      img.setFillMethod(i % 8 ? Image::FillMethod::Horizontal : Image::FillMethod::Radial360);
      img.setFillAmount(0.6f);
    }
  }
  for (int i = 0; i < 5; ++i) {
    Text& t = child(hud, "Text").addComponent<Text>();
    t.setText("Level " + std::to_string(i + 1) + " cleared");
    t.setFontSize(48);
    t.rectTransform().sizeDelta = {600, 80};
    t.rectTransform().anchoredPosition = {0, -300.0f - 90 * i};
  }
  SceneObject& overlay = makeCanvas(10);
  for (int i = 0; i < 5; ++i)
    child(overlay, "Overlay").addComponent<Image>().setColor({0, 0, 0, 0.3f});
  world.frame(1.0f / 60);
}

void BM_BuildDrawList(benchmark::State& state) {
  World world;
  buildScene(world);
  render::FontCache fonts;
  render::DrawList list;
  render::buildDrawList(world, fonts, list);  // rasterises the glyphs outside the timing
  for (auto _ : state) {
    render::buildDrawList(world, fonts, list);
    benchmark::DoNotOptimize(list.uiVertices.data());
  }
  state.counters["draw_calls"] = list.drawCalls();
  state.counters["instances"] = static_cast<double>(list.instances.size());
  state.counters["ui_quads"] = static_cast<double>(list.uiIndices.size() / 6);
}
BENCHMARK(BM_BuildDrawList)->Unit(benchmark::kMicrosecond);

// Half a second into a scene of the game as its files stand: the CPU time of one frame's draw
// list and its draw calls (those into the light's shadow map among them). Level 0 is the
// scene's default; 1 to 5 play that grip level, whose holds differ in number and shape.
void sceneDrawCalls(benchmark::State& state, const char* scene, int level) {
  registerRenderComponents();
  registerUiComponents();
  handhold::registerGameComponents();
  log::setEcho(false);
  const auto dir = handhold::bench::benchFolder() / "render";
  std::filesystem::remove_all(dir);
  files::setFilesDirectoryOverride(dir.string());
  handhold::DataSerializer::TestHooks::resetInstance();
  if (level)
    handhold::DataSerializer::SetData(handhold::SceneLoader::DataKey::PlayLevel, int32_t{level},
                                      true);
  {
    World world;
    handhold::setUpWorld(world);
    world.screen() = {1080, 2160};
    world.scenes().setBuildList(handhold::buildList());
    world.scenes().builder = assets::buildScene;
    world.loadSceneNow(scene);
    for (int i = 0; i < 30; ++i) world.frame(1.0f / 60);
    render::FontCache fonts;
    render::DrawList list;
    for (auto _ : state) render::buildDrawList(world, fonts, list);
    state.counters["draw_calls"] = list.drawCalls();
    state.counters["shadow_calls"] =
        list.drawCalls() - static_cast<int>(list.batches.size() + list.uiBatches.size());
    state.counters["objects"] = static_cast<double>(world.objects().size());
  }
  handhold::DataSerializer::TestHooks::resetInstance();
  files::setFilesDirectoryOverride("");
  std::filesystem::remove_all(dir);
}
void BM_SceneDrawCalls(benchmark::State& state, const char* scene) {
  sceneDrawCalls(state, scene, 0);
}
void BM_GripLevelDrawCalls(benchmark::State& state) {
  sceneDrawCalls(state, "GripPlay", static_cast<int>(state.range(0)));
}
BENCHMARK_CAPTURE(BM_SceneDrawCalls, Title, "Title")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SceneDrawCalls, GripPlay, "GripPlay")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SceneDrawCalls, JumpPlay, "JumpPlay")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GripLevelDrawCalls)->DenseRange(1, 5)->Unit(benchmark::kMicrosecond);

}  // namespace
