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
float borderScale(int n, int cells) { return (n < 1 || n >= cells) ? 0.02f : 0.045f; }

}  // namespace

float RandomWall::getRandVal(float v) {
  int r = hh::random::range(0, 21);
  return static_cast<float>(r - 10) * v;
}

int64_t RandomWall::getKey(int x, int y, int z) {
  return int64_t{x} + 1000 * int64_t{y} + 1000000 * int64_t{z};
}

void RandomWall::addQuad(const std::unordered_map<int64_t, hh::Vec3>& vecDict, int64_t a,
                         int64_t b, int64_t c, int64_t d, std::vector<hh::Vec3>& vertices,
                         std::vector<int>& triangles, int& idx) {
  vertices.push_back(vecDict.at(a));
  vertices.push_back(vecDict.at(b));
  vertices.push_back(vecDict.at(c));
  vertices.push_back(vecDict.at(d));
  triangles.insert(triangles.end(), {idx, idx + 1, idx + 2, idx + 2, idx + 1, idx + 3});
  idx += 4;
}

// Each coordinate is drawn in its own statement: the order of the random draws is part of
// the wall, and the order of evaluation of function arguments is not fixed.

void RandomWall::createFrontMesh(std::unordered_map<int64_t, hh::Vec3>& vecDict,
                                 std::vector<hh::Vec3>& vertices, std::vector<int>& triangles,
                                 int& idx) const {
  const int X = size.x, Y = size.y;
  for (int j = 0; j <= Y; ++j) {
    for (int i = 0; i <= X; ++i) {
      float x = static_cast<float>(i) + getRandVal(borderScale(i, X));
      float y = static_cast<float>(j);
      if (0 < j && j < Y) y += getRandVal(0.045f);
      float z = getRandVal(0.015f);
      vecDict[getKey(i, j, 0)] = {x, y, z};
    }
  }
  for (int j = 1; j <= Y; ++j)
    for (int i = 1; i <= X; ++i)
      addQuad(vecDict, getKey(i - 1, j - 1, 0), getKey(i - 1, j, 0), getKey(i, j - 1, 0),
              getKey(i, j, 0), vertices, triangles, idx);
}

void RandomWall::createLeftMesh(std::unordered_map<int64_t, hh::Vec3>& vecDict,
                                std::vector<hh::Vec3>& vertices, std::vector<int>& triangles,
                                int& idx) const {
  const int Y = size.y, Z = size.z;
  for (int j = 0; j <= Y; ++j) {
    for (int k = 0; k <= Z; ++k) {
      int64_t key = getKey(0, j, k);
      if (vecDict.contains(key)) continue;
      float z = static_cast<float>(k) + getRandVal(borderScale(k, Z));
      float y = static_cast<float>(j);
      if (0 < j && j < Y) y += getRandVal(0.045f);
      float x = getRandVal(0.015f);
      vecDict[key] = {x, y, z};
    }
  }
  for (int j = 1; j <= Y; ++j)
    for (int k = Z; k >= 1; --k)
      addQuad(vecDict, getKey(0, j - 1, k), getKey(0, j, k), getKey(0, j - 1, k - 1),
              getKey(0, j, k - 1), vertices, triangles, idx);
}

void RandomWall::createRightMesh(std::unordered_map<int64_t, hh::Vec3>& vecDict,
                                 std::vector<hh::Vec3>& vertices, std::vector<int>& triangles,
                                 int& idx) const {
  const int X = size.x, Y = size.y, Z = size.z;
  for (int j = 0; j <= Y; ++j) {
    for (int k = 0; k <= Z; ++k) {
      int64_t key = getKey(X, j, k);
      if (vecDict.contains(key)) continue;
      float z = static_cast<float>(k) + getRandVal(borderScale(k, Z));
      float y = static_cast<float>(j);
      if (0 < j && j < Y) y += getRandVal(0.045f);
      float x = static_cast<float>(X) + getRandVal(0.015f);
      vecDict[key] = {x, y, z};
    }
  }
  for (int j = 1; j <= Y; ++j)
    for (int k = 1; k <= Z; ++k)
      addQuad(vecDict, getKey(X, j - 1, k - 1), getKey(X, j, k - 1), getKey(X, j - 1, k),
              getKey(X, j, k), vertices, triangles, idx);
}

void RandomWall::createTopMesh(std::unordered_map<int64_t, hh::Vec3>& vecDict,
                               std::vector<hh::Vec3>& vertices, std::vector<int>& triangles,
                               int& idx) const {
  const int X = size.x, Y = size.y, Z = size.z;
  for (int k = 0; k <= Z; ++k) {
    for (int i = 0; i <= X; ++i) {
      int64_t key = getKey(i, Y, k);
      if (vecDict.contains(key)) continue;
      float x = static_cast<float>(i) + getRandVal(borderScale(i, X));
      float z = static_cast<float>(k) + getRandVal(borderScale(k, Z));
      float y = static_cast<float>(Y) + getRandVal(0.01f);
      vecDict[key] = {x, y, z};
    }
  }
  for (int k = Z; k >= 1; --k)
    for (int i = X; i >= 1; --i)
      addQuad(vecDict, getKey(i, Y, k), getKey(i, Y, k - 1), getKey(i - 1, Y, k),
              getKey(i - 1, Y, k - 1), vertices, triangles, idx);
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
  createFrontMesh(vecDict, mesh.vertices, mesh.triangles, idx);
  createLeftMesh(vecDict, mesh.vertices, mesh.triangles, idx);
  createRightMesh(vecDict, mesh.vertices, mesh.triangles, idx);
  createTopMesh(vecDict, mesh.vertices, mesh.triangles, idx);
  return mesh;
}

RandomWall::WallMesh RandomWall::build(hh::Int3 size) {
  RandomWall wall;
  wall.size = size;
  return wall.buildMesh();
}

}  // namespace handhold
