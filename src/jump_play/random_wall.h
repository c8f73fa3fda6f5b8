// The jump mode's wall: an open box of unit cells (front, left, right and top faces, no back
// or bottom) whose grid points are pushed a little at random so that the faces are uneven.
// One dictionary of displaced grid points is shared by the four face builders, so a point on
// an edge between two faces is the same point in both and the faces meet without cracks.
//
// The builders produce positions and triangles only; a wall-building step turns them into a
// mesh and a collider:
//   RandomWall::WallMesh m = RandomWall::build(wall.size);
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace handhold {

class RandomWall : public hh::Component {
 public:
  struct WallMesh {
    std::vector<hh::Vec3> vertices;
    std::vector<int> triangles;  // three vertex indices per triangle
  };

  // Cells along x (width), y (height) and z (depth). X and Y must stay below 1000 for the
  // grid keys to be distinct.
  hh::Int3 size{};

  // (R - 10) * v for a uniform R in 0..20: a whole multiple of v in -10v..10v.
  static float getRandVal(float v);
  static int64_t getKey(int x, int y, int z);

  enum class Face { Front, Left, Right, Top };
  // Adds one face: displaced positions for the face's grid points not yet in vecDict (a point
  // on an edge keeps the position the first face gave it), then its quads (four vertices of
  // their own, two triangles) to vertices and triangles, advancing idx.
  void addFace(Face face, std::unordered_map<int64_t, hh::Vec3>& vecDict,
               std::vector<hh::Vec3>& vertices, std::vector<int>& triangles, int& idx) const;

  // Front, left, right, then top, on fresh containers.
  WallMesh buildMesh() const;
  static WallMesh build(hh::Int3 size);

 private:
  // Appends the quad A, B, C, D as triangles (A, B, C) and (C, B, D).
  static void addQuad(const std::unordered_map<int64_t, hh::Vec3>& vecDict, int64_t a, int64_t b,
                      int64_t c, int64_t d, std::vector<hh::Vec3>& vertices,
                      std::vector<int>& triangles, int& idx);
};

}  // namespace handhold
