/*
 * Keeps image shaders by name in one program-wide table, with a counter that moves on each
 * registration.
 */
#include "engine/render/image_shader.h"

namespace hh {

namespace {

struct Registry {
  std::map<std::string, ImageShader> shaders;
  unsigned version = 0;
};

Registry& registry() {
  // Built on the first call, so static initialisers elsewhere can already register.
  static Registry r;
  return r;
}

}  // namespace

void registerImageShader(const std::string& name, ImageShader shader) {
  Registry& r = registry();
  // A repeated name is assigned in place, so pointers found earlier see the new shader.
  r.shaders[name] = std::move(shader);
  ++r.version;
}

const ImageShader* findImageShader(const std::string& name) {
  const Registry& r = registry();
  auto it = r.shaders.find(name);
  // Map nodes never move, so the pointer outlives later registrations.
  return it == r.shaders.end() ? nullptr : &it->second;
}

unsigned imageShaderVersion() {
  return registry().version;
}

}  // namespace hh
