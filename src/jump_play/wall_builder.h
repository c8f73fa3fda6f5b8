// The wall-building step: when the wall object is created, runs its RandomWall's builders and
// turns their output into the wall's mesh (normals computed) and triangle-mesh collider.
#pragma once

#include <memory>

#include "engine/core/object.h"
#include "engine/render/mesh.h"

namespace handhold {

class RandomWall;

class WallBuilder : public hh::Component {
 public:
  // RandomWall keys each grid point by x + 1000 y + 1000000 z, so points 0..size stay distinct
  // only while the width and height stay below 1000 cells.
  static constexpr int kMaxCells = 999;

  // Builds from the RandomWall on this object; adds a MeshRenderer and a MeshCollider when the
  // object has none. Safe to call again: the wall is rebuilt with fresh random numbers. A width
  // or height above kMaxCells is refused with an error naming the object and the size.
  void build();
  const std::shared_ptr<hh::Mesh>& mesh() const { return mesh_; }

  void onCreate() override { build(); }

 private:
  std::shared_ptr<hh::Mesh> mesh_;
};

}  // namespace handhold
