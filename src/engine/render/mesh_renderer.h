// Draws a mesh with a material at its object's transform, and the scene's light.
#pragma once

#include <memory>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace hh {

class MeshRenderer : public Component {
 public:
  std::shared_ptr<Mesh> mesh;

  // The material in use (shared: a change shows on every renderer that holds it).
  const std::shared_ptr<Material>& material() const { return material_; }
  void setMaterial(std::shared_ptr<Material> m) { material_ = std::move(m); }

 private:
  std::shared_ptr<Material> material_;
};

// A directional light shining along its object's forward (+z). The first active one lights
// the scene; without one a default light comes from the upper left, behind the viewer.
// With shadows on, what casts shadows hides that share of the direct light from what lies
// behind it as the light sees it (what each camera shows, soft-edged).
class Light : public Component {
 public:
  Color color{1, 1, 1, 1};
  float intensity = 1;
  bool shadows = false;
  float shadowStrength = 0.7f;  // 1: only the ambient light is left in a shadow
};

// The world's lighting settings.
struct RenderSettings {
  Color ambient{0.45f, 0.45f, 0.5f, 1};
  Vec3 defaultLightDirection{0.35f, -0.6f, 0.7f};
  static RenderSettings& of(World& world) { return world.settings<RenderSettings>(); }
};

// Registers Camera, MeshRenderer and Light with the asset loader.
void registerRenderComponents();

}  // namespace hh
