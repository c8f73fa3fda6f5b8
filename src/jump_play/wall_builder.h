// The wall-building step: when the wall object is created, runs its RandomWall's builders and
// turns their output into the wall's mesh (normals computed) and triangle-mesh collider. Each
// run's wall comes from a seed of its own, kept with the run's climb, so the climb can be played
// again on the same wall: a climb played again (a ghost, a watched or raced link) gives its seed,
// a fresh run takes the next one (hh::random::nextSeed).
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/object.h"
#include "engine/platform/random.h"
#include "engine/render/mesh.h"

namespace handhold {

class RandomWall;

class WallBuilder : public hh::Component {
 public:
  // RandomWall keys each grid point by x + 1000 y + 1000000 z, so points 0..size stay distinct
  // only while the width and height stay below 1000 cells.
  static constexpr int kMaxCells = 999;

  // Builds from the RandomWall on this object, its draws from `seed`; adds a MeshRenderer and a
  // MeshCollider when the object has none. A width or height above kMaxCells is refused with an
  // error naming the object and the size.
  void build(uint64_t seed);
  // Again with the next fresh seed: another wall.
  void build() { build(hh::random::nextSeed()); }
  const std::shared_ptr<hh::Mesh>& mesh() const { return mesh_; }
  uint64_t seed() const { return seed_; }

  // The seed of the wall a world's run climbs: a sandbox's, a shared jump climb's about to be
  // watched or raced, else the next fresh one.
  static uint64_t seedFor(hh::World& world);

  void onCreate() override { build(seedFor(world())); }

 private:
  std::shared_ptr<hh::Mesh> mesh_;
  uint64_t seed_ = 0;
};

}  // namespace handhold
