/*
 * Stretches, turns and colours one scene object into a bar between limb and target on each call,
 * or switches it off.
 */
#include "grip_play/strain_line.h"

#include <cmath>

#include "engine/core/object.h"
#include "engine/maths/maths.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"

namespace handhold {

void StrainLine::show(hh::SceneObject& line, const hh::Vec3* limb, hh::Vec2 target,
                      hh::Color color) {
  const hh::Vec2 from = limb ? hh::Vec2{limb->x, limb->y} : hh::Vec2{};
  const hh::Vec2 gap = limb ? target - from : hh::Vec2{};
  const float length = gap.length();
  // No limb gives a zero gap, so the bar hides and the return below comes before the limb is
  // dereferenced.
  line.setActive(length > kShowFrom);
  if (length <= kShowFrom) return;
  hh::Transform& t = line.transform();
  t.setPosition(hh::Vec3{from.x + gap.x / 2, from.y + gap.y / 2, limb->z - kInFront});
  // A gap of (0, 0.5) turns the bar 90 degrees.
  t.setEulerAngles(hh::Vec3{0, 0, hh::maths::atan2(gap.y, gap.x) * hh::kRadToDeg});
  t.setLocalScale(hh::Vec3{length, kThickness, kDepth});
  if (auto* mr = line.getComponent<hh::MeshRenderer>()) {
    // Made once, then only recoloured.
    if (!mat_) mat_ = hh::Material::create(hh::Material::Shader::Unlit, color);
    mat_->color = color;
    mr->setMaterial(mat_);
  }
}

}  // namespace handhold
