#include "jump_play/random_wall.h"

#include <algorithm>

#include "engine/platform/random.h"

// i + getRandVal(e) must round the product and the sum apart, on every target.
#if defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#else
#pragma GCC optimize("fp-contract=off")
#endif

namespace handhold {

namespace {

// Displacement scale along an axis: less on the face's two border lines, so that a border
// moves little across the edge it shares with the next face.
float borderScale(int n, int cells) {
  return (n < 1 || n >= cells) ? 0.02f : 0.045f;
}

}  // namespace

float RandomWall::getRandVal(float v) {
  int r = hh::random::range(0, 21);
  return static_cast<float>(r - 10) * v;
}

int64_t RandomWall::getKey(int x, int y, int z) {
  return int64_t{x} + 1000 * int64_t{y} + 1000000 * int64_t{z};
}

void RandomWall::addQuad(const std::unordered_map<int64_t, hh::Vec3>& vecDict, int64_t a, int64_t b,
                         int64_t c, int64_t d, std::vector<hh::Vec3>& vertices,
                         std::vector<int>& triangles, int& idx) {
  vertices.push_back(vecDict.at(a));
  vertices.push_back(vecDict.at(b));
  vertices.push_back(vecDict.at(c));
  vertices.push_back(vecDict.at(d));
  triangles.insert(triangles.end(), {idx, idx + 1, idx + 2, idx + 2, idx + 1, idx + 3});
  idx += 4;
}

namespace {

// A face is a grid over two axes (0 x, 1 y, 2 z) at 0 or at the far side of the third. Its
// points are made row by row along the outer axis; its quads walk each axis up or down so that
// every triangle winds out of the box.
struct FaceShape {
  int inner, outer, across;
  bool acrossAtFar;
  float acrossScale;      // displacement off the face
  bool outerBordersStay;  // the sides keep their bottom and top rows at whole heights
  bool innerDown, outerDown;
};

constexpr FaceShape kFaceShapes[] = {
    {0, 1, 2, false, 0.015f, true, false, false},  // front: x by y at z = 0
    {2, 1, 0, false, 0.015f, true, true, false},   // left: z by y at x = 0
    {2, 1, 0, true, 0.015f, true, false, false},   // right: z by y at x = X
    {0, 2, 1, true, 0.01f, false, true, true},     // top: x by z at y = Y
};

}  // namespace

// Each coordinate is drawn in its own statement, inner axis, outer axis, then across: the
// order of the random draws is part of the wall, and the order of evaluation of function
// arguments is not fixed.
void RandomWall::addFace(Face face, std::unordered_map<int64_t, hh::Vec3>& vecDict,
                         std::vector<hh::Vec3>& vertices, std::vector<int>& triangles,
                         int& idx) const {
  const FaceShape& f = kFaceShapes[static_cast<int>(face)];
  const int cells[3] = {size.x, size.y, size.z};
  const int B = cells[f.inner], A = cells[f.outer];
  const int plane = f.acrossAtFar ? cells[f.across] : 0;
  auto keyOf = [&](int b, int a) {
    int at[3];
    at[f.inner] = b;
    at[f.outer] = a;
    at[f.across] = plane;
    return getKey(at[0], at[1], at[2]);
  };
  for (int a = 0; a <= A; ++a) {
    for (int b = 0; b <= B; ++b) {
      auto [point, fresh] = vecDict.try_emplace(keyOf(b, a));
      if (!fresh) continue;
      float p[3];
      p[f.inner] = static_cast<float>(b) + getRandVal(borderScale(b, B));
      p[f.outer] = static_cast<float>(a);
      if (!f.outerBordersStay)
        p[f.outer] += getRandVal(borderScale(a, A));
      else if (0 < a && a < A)
        p[f.outer] += getRandVal(0.045f);
      p[f.across] = static_cast<float>(plane) + getRandVal(f.acrossScale);
      point->second = {p[0], p[1], p[2]};
    }
  }
  for (int ai = 1; ai <= A; ++ai) {
    const int a = f.outerDown ? A + 1 - ai : ai;
    const int aFirst = f.outerDown ? a : a - 1, aSecond = f.outerDown ? a - 1 : a;
    for (int bi = 1; bi <= B; ++bi) {
      const int b = f.innerDown ? B + 1 - bi : bi;
      const int bFirst = f.innerDown ? b : b - 1, bSecond = f.innerDown ? b - 1 : b;
      addQuad(vecDict, keyOf(bFirst, aFirst), keyOf(bFirst, aSecond), keyOf(bSecond, aFirst),
              keyOf(bSecond, aSecond), vertices, triangles, idx);
    }
  }
}

RandomWall::WallMesh RandomWall::buildMesh() const {
  // A negative size builds nothing; it must not turn into a huge reservation either.
  auto cells = [](int32_t n) { return static_cast<size_t>(std::max(n, 0)); };
  const size_t X = cells(size.x), Y = cells(size.y), Z = cells(size.z);
  const size_t quads = X * Y + 2 * Y * Z + X * Z;
  std::unordered_map<int64_t, hh::Vec3> vecDict;
  vecDict.reserve((X + 1) * (Y + 1) + 2 * (Y + 1) * Z + (X + 1) * Z);  // at least every point
  WallMesh mesh;
  mesh.vertices.reserve(4 * quads);
  mesh.triangles.reserve(6 * quads);
  int idx = 0;
  for (Face face : {Face::Front, Face::Left, Face::Right, Face::Top})
    addFace(face, vecDict, mesh.vertices, mesh.triangles, idx);
  return mesh;
}

RandomWall::WallMesh RandomWall::build(hh::Int3 size) {
  RandomWall wall;
  wall.size = size;
  return wall.buildMesh();
}

}  // namespace handhold
