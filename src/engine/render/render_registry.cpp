/*
 * Binds names to the members of Camera, MeshRenderer and Light in the shared ComponentRegistry.
 * Most names map straight to a member; clearFlags and material go through setters, as one is
 * parsed from a word and the other has to pass through setMaterial.
 */
#include "engine/assets/registry.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"

namespace hh {

void registerRenderComponents() {
  auto& reg = ComponentRegistry::instance();
  reg.add<Camera>("Camera")
      .field("fieldOfView", &Camera::fieldOfView)
      .field("nearClip", &Camera::nearClip)
      .field("farClip", &Camera::farClip)
      .field("depth", &Camera::depth)
      .field("backgroundColor", &Camera::backgroundColor)
      .setter("clearFlags", [](Camera& c, const FieldReader& r) {
        // Matching is exact and case-sensitive; any other word goes to r.fail without clearFlags
        // being assigned.
        std::string s = r.string();
        if (s == "solidColor")
          c.clearFlags = Camera::Clear::SolidColor;
        else if (s == "depthOnly")
          c.clearFlags = Camera::Clear::DepthOnly;
        else if (s == "nothing")
          c.clearFlags = Camera::Clear::Nothing;
        else
          r.fail("expected \"solidColor\", \"depthOnly\" or \"nothing\"");
      });
  reg.add<MeshRenderer>("MeshRenderer")
      .field("mesh", &MeshRenderer::mesh)
      .setter("material", [](MeshRenderer& m, const FieldReader& r) {
        // Starts null, so setMaterial gets null unless readField puts a material here.
        std::shared_ptr<Material> mat;
        readField(r, mat);
        m.setMaterial(std::move(mat));
      });
  reg.add<Light>("Light")
      .field("color", &Light::color)
      .field("intensity", &Light::intensity)
      .field("shadows", &Light::shadows)
      .field("shadowStrength", &Light::shadowStrength);
}

}  // namespace hh
