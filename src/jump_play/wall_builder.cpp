/*
 * Picks a seed for the wall, draws the wall's geometry from it, and hands the same vertices and
 * triangles to the renderer and the collider, so what is seen is what is hit.
 */
#include "jump_play/wall_builder.h"

#include <stdexcept>
#include <string>

#include "app/climb_request.h"
#include "app/sandbox.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/render/mesh_renderer.h"
#include "jump_play/random_wall.h"

namespace handhold {

// The order is the priority: a sandbox's seed wins over a pending request, and a fresh seed is
// drawn only when neither applies. A pending climb of another mode is ignored.
uint64_t WallBuilder::seedFor(hh::World& world) {
  if (const Sandbox* sandbox = Sandbox::of(world)) return sandbox->seed;
  if (const ClimbRequest::Pending* request = ClimbRequest::pending();
      request && request->climb && request->climb->mode == Climb::Mode::Jump)
    return request->climb->seed;
  return hh::random::nextSeed();
}

void WallBuilder::build(uint64_t seed) {
  const RandomWall* wall = object().getComponent<RandomWall>();
  if (!wall) throw std::logic_error("WallBuilder needs a RandomWall on '" + object().name() + "'");
  // With 1000 cells, point (1000, 0, 0) would share key 1000 with (0, 1, 0). Depth has the highest
  // factor and needs no limit here. Throwing before seed_ is set leaves the earlier wall and seed
  // in place.
  if (wall->size.x > kMaxCells || wall->size.y > kMaxCells)
    throw std::invalid_argument("RandomWall on '" + object().name() + "' is " +
                                std::to_string(wall->size.x) + " x " +
                                std::to_string(wall->size.y) + " cells; at most " +
                                std::to_string(kMaxCells) + " each way");
  seed_ = seed;
  // Must stand before buildMesh and stay alive through it, so that the wall's random draws come
  // from this seed.
  const hh::random::SeededScope draws(seed);
  RandomWall::WallMesh built = wall->buildMesh();

  auto mesh = std::make_shared<hh::Mesh>();
  mesh->setVertices(built.vertices);
  mesh->setTriangles(built.triangles);  // computes the normals
  // World-sized texture coordinates, so a texture tiles once per cell.
  std::vector<hh::Vec2> uv;
  // A point at (2, 3, 1) gets (3, 4). Adding z to both coordinates keeps the texture moving with
  // depth on the sides, where x barely changes, and on the top, where y barely does.
  uv.reserve(built.vertices.size());
  for (const hh::Vec3& v : built.vertices) uv.push_back({v.x + v.z, v.y + v.z});
  mesh->setUv(std::move(uv));
  mesh_ = mesh;

  auto* renderer = object().getComponent<hh::MeshRenderer>();
  if (!renderer) renderer = &object().addComponent<hh::MeshRenderer>();
  renderer->mesh = mesh;

  auto* collider = object().getComponent<hh::MeshCollider>();
  if (!collider) collider = &object().addComponent<hh::MeshCollider>();
  // The vectors are moved out here, so this stays the last use of built.
  collider->setMesh(std::move(built.vertices), std::move(built.triangles));
}

}  // namespace handhold
