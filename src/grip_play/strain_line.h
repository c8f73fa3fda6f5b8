// The strain line: a thin bar from a dragged limb to where the finger wants it, in the heart's
// colour, while the limb lags well behind, so what stops it shows on the screen.
#pragma once

#include <memory>

#include "engine/core/math.h"

namespace hh {
class Material;
class SceneObject;
}  // namespace hh

namespace handhold {

class StrainLine {
 public:
  // Shown while the limb lags more than this behind its target, world units.
  static constexpr float kShowFrom = 0.12f;
  // The bar's thickness and depth, world units, and how far in front of the limb it lies.
  static constexpr float kThickness = 0.025f;
  static constexpr float kDepth = 0.01f;
  static constexpr float kInFront = 0.08f;

  // limb: the dragged limb's position, or none; target: where the finger wants it.
  void show(hh::SceneObject& line, const hh::Vec3* limb, hh::Vec2 target, hh::Color color);

 private:
  std::shared_ptr<hh::Material> mat_;
};

}  // namespace handhold
