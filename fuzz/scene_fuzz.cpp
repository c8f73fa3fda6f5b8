// Feeds arbitrary text to the scene and level reader as a scene file, builds what it accepts in
// a headless world with every component the game registers, and runs four frames of it: a
// file must be refused with an asset error or play, never crash.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/assets/loader.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/platform/app_identity.h"
#include "engine/platform/files.h"
#include "engine/platform/log.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/ui.h"
#include "game_registry.h"

namespace {

std::string gSaves;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  hh::log::setEcho(false);
  // The store's files go to a folder of this run's own: a component may save.
  char dir[] = "/tmp/handhold-scene-fuzz-XXXXXX";
  if (::mkdtemp(dir)) gSaves = dir;
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(gSaves, ec);
  });
  hh::app::setName("handhold");
  hh::files::setFilesDirectoryOverride(gSaves);
  hh::assets::setRoot(HANDHOLD_ASSET_DIR);
  hh::registerRenderComponents();
  hh::registerUiComponents();
  hh::registerPhysicsComponents();
  handhold::registerGameComponents();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::shared_ptr<const hh::Template> scene;
  try {
    scene = hh::assets::parseTemplate(text, "fuzz.json");
  } catch (const hh::AssetError&) {
    return 0;
  }
  hh::World world;
  handhold::setUpWorld(world);
  world.addSystem(std::make_unique<hh::PhysicsWorld>());
  world.scenes().setBuildList(handhold::buildList());
  world.screen() = {540, 1080};
  try {
    hh::assets::instantiateAll(world, *scene);
  } catch (const hh::AssetError&) {
    return 0;
  }
  for (int frame = 0; frame < 4; ++frame) world.frame(1.0f / 60, {});
  hh::log::clear();
  return 0;
}
