/*
 * Builds triangle meshes and keeps their normals, bounds and version in step with the data. Every
 * setter ends in changed(), directly or through recalculateNormals(), so a reader can compare
 * versions to notice an edit. Vertices have to be set first, because triangles, uvs and normals
 * are checked against their count. The shape builders compute plain arrays and pass them through
 * the same setters, and primitive() shares one cached mesh per name, which readField() uses for
 * scene data.
 */
#include "engine/render/mesh.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <string>

#include "engine/assets/registry.h"

namespace hh {

// The version rises before the early return, so emptying a mesh counts as a change too.
void Mesh::changed() {
  ++version_;
  if (vertices_.empty()) {
    boundsMin_ = boundsMax_ = {};
    return;
  }
  // Starts from a real vertex, not from zero: for x values 2 to 3, a start at zero would give
  // bounds of 0 to 3.
  boundsMin_ = boundsMax_ = vertices_[0];
  for (Vec3 v : vertices_) {
    boundsMin_ = {std::min(boundsMin_.x, v.x), std::min(boundsMin_.y, v.y),
                  std::min(boundsMin_.z, v.z)};
    boundsMax_ = {std::max(boundsMax_.x, v.x), std::max(boundsMax_.y, v.y),
                  std::max(boundsMax_.z, v.z)};
  }
}

void Mesh::setVertices(std::vector<Vec3> v) {
  vertices_ = std::move(v);
  int n = static_cast<int>(vertices_.size());
  std::vector<int> kept;
  // Keeps a triangle only if all three indices still exist. Cutting a quad from 4 vertices to 3
  // drops {0, 3, 2} and keeps {0, 2, 1}.
  for (size_t i = 0; i + 2 < triangles_.size(); i += 3)
    if (triangles_[i] < n && triangles_[i + 1] < n && triangles_[i + 2] < n)
      kept.insert(kept.end(), triangles_.begin() + i, triangles_.begin() + i + 3);
  triangles_ = std::move(kept);
  // Uvs survive when the vertex count is unchanged, so a mesh can be animated without setting them
  // again. Custom normals do not, as the next call recomputes them.
  if (uv_.size() != vertices_.size()) uv_.clear();
  recalculateNormals();
}

// All checks run before anything is assigned, so a throw leaves the mesh as it was.
void Mesh::setTriangles(std::vector<int> t) {
  if (t.size() % 3 != 0)
    throw std::invalid_argument("triangle index count " + std::to_string(t.size()) +
                                " is not a multiple of 3");
  for (int i : t)
    if (i < 0 || i >= static_cast<int>(vertices_.size()))
      throw std::invalid_argument("triangle index " + std::to_string(i) + " outside " +
                                  std::to_string(vertices_.size()) + " vertices");
  triangles_ = std::move(t);
  recalculateNormals();
}

void Mesh::setUv(std::vector<Vec2> uv) {
  if (!uv.empty() && uv.size() != vertices_.size())
    throw std::invalid_argument("expected one uv per vertex");
  uv_ = std::move(uv);
  changed();
}

// Adds each face normal to its three corners, then normalises the sums. Vertices are matched by
// index, not position: faces sharing an index blend smoothly, while duplicated points keep a hard
// edge.
void Mesh::recalculateNormals() {
  normals_.assign(vertices_.size(), Vec3{});
  for (size_t i = 0; i + 2 < triangles_.size(); i += 3) {
    int a = triangles_[i], b = triangles_[i + 1], c = triangles_[i + 2];
    // Unnormalised: its length is twice the area, which weights the average.
    Vec3 n = cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
    normals_[a] += n, normals_[b] += n, normals_[c] += n;
  }
  for (Vec3& n : normals_) n = n.normalized();
  changed();
}

void Mesh::setNormals(std::vector<Vec3> n) {
  if (n.size() != vertices_.size()) throw std::invalid_argument("expected one normal per vertex");
  normals_ = std::move(n);
  changed();
}

void Mesh::clear() {
  vertices_.clear(), normals_.clear(), triangles_.clear(), uv_.clear();
  changed();
}

namespace {

// Normals straight from the surface rather than averaged, so edges stay sharp and spheres smooth.
std::shared_ptr<Mesh> make(std::vector<Vec3> v, std::vector<Vec3> n, std::vector<Vec2> uv,
                           std::vector<int> t) {
  auto m = std::make_shared<Mesh>();
  m->setVertices(std::move(v));
  m->setTriangles(std::move(t));
  m->setUv(std::move(uv));
  // Has to come last, because setVertices and setTriangles both overwrite the normals.
  m->setNormals(std::move(n));
  return m;
}

}  // namespace

// Every face gets four vertices of its own, 24 in all, because a corner needs a different normal
// on each of the three faces meeting there.
std::shared_ptr<Mesh> Mesh::box(Vec3 s) {
  Vec3 h = s * 0.5f;
  std::vector<Vec3> v, n;
  std::vector<Vec2> uv;
  std::vector<int> t;
  // Each face: an outward normal and two in-plane axes (right, up) as seen from outside.
  struct Face {
    Vec3 n, r, u;
  };
  const Face faces[] = {
      {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
      {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},   {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
  };
  for (const Face& f : faces) {
    int base = static_cast<int>(v.size());
    for (int k = 0; k < 4; ++k) {
      float a = (k == 1 || k == 2) ? 1.0f : -1.0f;  // right
      float b = (k >= 2) ? 1.0f : -1.0f;            // up
      // Normal plus or minus the two axes gives a corner of the cube from -1 to 1, which the
      // half-size then scales. On the first face k = 0 gives (-1, -1, -1), so a unit box gets
      // (-0.5, -0.5, -0.5) with uv (0, 0).
      Vec3 p = f.n + f.r * a + f.u * b;
      v.push_back(scale(p, h));
      n.push_back(f.n);
      uv.push_back({(a + 1) * 0.5f, (b + 1) * 0.5f});
    }
    // Corners: 0 lower-left, 1 lower-right, 2 upper-right, 3 upper-left; clockwise from outside.
    t.insert(t.end(), {base, base + 3, base + 2, base, base + 2, base + 1});
  }
  return make(std::move(v), std::move(n), std::move(uv), std::move(t));
}

std::shared_ptr<Mesh> Mesh::sphere(float radius, int segments) {
  // At least 4 segments, so that there are at least 2 rings and the poles have a row between them.
  segments = std::max(segments, 4);
  int rings = segments / 2;
  std::vector<Vec3> v, n;
  std::vector<Vec2> uv;
  std::vector<int> t;
  for (int r = 0; r <= rings; ++r) {
    float phi = 3.14159265f * r / rings;  // from the top
    // Runs one past the last segment: the seam's points are stored twice, once with u = 0 and once
    // with u = 1, so the texture does not run backwards across the last strip.
    for (int s = 0; s <= segments; ++s) {
      float theta = 2 * 3.14159265f * s / segments;
      Vec3 d{std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)};
      v.push_back(d * radius);
      n.push_back(d);
      uv.push_back({static_cast<float>(s) / segments, 1 - static_cast<float>(r) / rings});
    }
  }
  int row = segments + 1;
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      // a and b lie on the upper ring, c and d below them. With 24 segments a row holds 25 points,
      // so r = 1, s = 0 gives 25, 26, 50, 51. At the top pole a and b coincide, at the bottom pole
      // c and d do, so the triangle without area is left out there.
      int a = r * row + s, b = a + 1, c = a + row, d = c + 1;
      if (r != 0) t.insert(t.end(), {a, b, c});
      if (r != rings - 1) t.insert(t.end(), {b, d, c});
    }
  return make(std::move(v), std::move(n), std::move(uv), std::move(t));
}

std::shared_ptr<Mesh> Mesh::capsule(float radius, float height, int segments) {
  segments = std::max(segments, 4);
  // Half the length of the straight part. Radius 0.5 and height 2 give 0.5, so the ends reach y =
  // 1 and -1. A height below twice the radius gives 0, which leaves a sphere.
  float half = std::max(height * 0.5f - radius, 0.0f);
  int capRings = std::max(segments / 4, 2);
  std::vector<Vec3> v, n;
  std::vector<Vec2> uv;
  std::vector<int> t;
  // Rings from the top pole to the bottom pole; the two hemispheres sit at +/- half.
  std::vector<std::pair<float, float>> rings;  // (phi, y offset)
  // The equator ring is stored twice, at +half and at -half, and the strip between the two copies
  // forms the straight side.
  for (int r = 0; r <= capRings; ++r) rings.push_back({1.5707963f * r / capRings, half});
  for (int r = 0; r <= capRings; ++r)
    rings.push_back({1.5707963f + 1.5707963f * r / capRings, -half});
  int row = segments + 1;
  for (size_t r = 0; r < rings.size(); ++r) {
    auto [phi, off] = rings[r];
    for (int s = 0; s <= segments; ++s) {
      float theta = 2 * 3.14159265f * s / segments;
      Vec3 d{std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)};
      v.push_back(d * radius + Vec3{0, off, 0});
      n.push_back(d);
      uv.push_back({static_cast<float>(s) / segments, static_cast<float>(r) / (rings.size() - 1)});
    }
  }
  int last = static_cast<int>(rings.size()) - 1;
  for (int r = 0; r < last; ++r)
    for (int s = 0; s < segments; ++s) {
      int a = r * row + s, b = a + 1, c = a + row, d = c + 1;
      if (r != 0) t.insert(t.end(), {a, b, c});
      if (r != last - 1) t.insert(t.end(), {b, d, c});
    }
  return make(std::move(v), std::move(n), std::move(uv), std::move(t));
}

// Uses the same corner order and winding as a box face.
std::shared_ptr<Mesh> Mesh::quad(Vec2 s) {
  float x = s.x * 0.5f, y = s.y * 0.5f;
  return make({{-x, -y, 0}, {x, -y, 0}, {x, y, 0}, {-x, y, 0}},
              std::vector<Vec3>(4, Vec3{0, 0, -1}), {{0, 0}, {1, 0}, {1, 1}, {0, 1}},
              {0, 3, 2, 0, 2, 1});
}

std::shared_ptr<Mesh> Mesh::roundedBox(float rounding, float lumps, float wedge) {
  constexpr int kCells = 8;  // per face edge
  // With no rounding the inner point would equal the surface point, leaving no direction to
  // normalise below.
  rounding = std::clamp(rounding, 0.01f, 1.0f);
  std::vector<Vec3> v;
  std::vector<int> t;
  // Faces share their edge points, so the averaged normals run smoothly round the corners.
  std::map<int, int> index;
  auto point = [&](int i, int j, int k) {
    // Packs three grid coordinates of 0 to 8 into one number in base 9, so no two points collide:
    // (8, 8, 8) gives 728.
    int key = (i * (kCells + 1) + j) * (kCells + 1) + k;
    // The index handed out is the position the next push_back fills, so exactly one vertex must be
    // pushed for each fresh key.
    auto [it, fresh] = index.try_emplace(key, static_cast<int>(v.size()));
    if (fresh) {
      Vec3 q = Vec3{float(i), float(j), float(k)} * (2.0f / kCells) - Vec3{1, 1, 1};
      float lim = 1 - rounding;
      Vec3 inner{std::clamp(q.x, -lim, lim), std::clamp(q.y, -lim, lim),
                 std::clamp(q.z, -lim, lim)};
      // Pulls the point to an inner box, then steps out by the rounding. With 0.45 the corner (1,
      // 1, 1) has inner point (0.55, 0.55, 0.55) and lands near 0.81 on each axis, while the face
      // centre (1, 0, 0) stays put.
      Vec3 p = inner + (q - inner).normalized() * rounding;
      p = p * (1 + lumps * std::sin(3.1f * p.x + 1.3f) * std::sin(2.7f * p.y + 0.4f) *
                       std::sin(3.3f * p.z + 2.1f));
      // The factor is 1 at y = 1 and 1 - wedge at y = -1: a wedge of 0.6 leaves 0.4 of the depth
      // at the bottom and 0.7 halfway up.
      if (p.z < 0) p.z *= 1 - wedge * (1 - p.y) * 0.5f;
      v.push_back(p);
    }
    return it->second;
  };
  for (int axis = 0; axis < 3; ++axis)
    for (int side : {0, kCells}) {
      Vec3 outward{};
      (axis == 0 ? outward.x : axis == 1 ? outward.y : outward.z) = side ? 1.0f : -1.0f;
      for (int a = 0; a < kCells; ++a)
        for (int b = 0; b < kCells; ++b) {
          auto at = [&](int da, int db) {
            int c[3];
            // The other two axes follow in cyclic order, so one loop body serves all six faces. On
            // opposite sides this order winds in opposite directions, hence the flip test below.
            c[axis] = side, c[(axis + 1) % 3] = a + da, c[(axis + 2) % 3] = b + db;
            return point(c[0], c[1], c[2]);
          };
          int p00 = at(0, 0), p10 = at(1, 0), p11 = at(1, 1), p01 = at(0, 1);
          // Wound clockwise from outside: the face normal (b - a) x (c - a) points out.
          Vec3 n = cross(v[p10] - v[p00], v[p11] - v[p00]);
          bool flip = dot(n, outward) < 0;
          if (flip)
            t.insert(t.end(), {p00, p11, p10, p00, p01, p11});
          else
            t.insert(t.end(), {p00, p10, p11, p00, p11, p01});
        }
    }
  // Into the unit cube, as "box", whatever the lumps did.
  float extent = 0;
  for (Vec3 p : v) extent = std::max({extent, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
  // One factor for all axes keeps the proportions: the largest coordinate becomes 0.5, and the
  // other axes may fall a little short of it.
  for (Vec3& p : v) p = p * (0.5f / extent);
  // Goes around make() to keep the averaged normals from setTriangles. The mesh has no uvs.
  auto m = std::make_shared<Mesh>();
  m->setVertices(std::move(v));
  m->setTriangles(std::move(t));
  return m;
}

std::shared_ptr<Mesh> Mesh::primitive(const std::string& name) {
  static std::map<std::string, std::shared_ptr<Mesh>> cache;
  // Both names map to one key, so "cube" and "box" return the same object. Editing a returned mesh
  // changes it for every user of that name.
  std::string key = name == "cube" ? "box" : name;
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  std::shared_ptr<Mesh> m;
  if (key == "box")
    m = box();
  else if (key == "sphere")
    m = sphere();
  else if (key == "capsule")
    m = capsule();
  else if (key == "quad")
    m = quad();
  else if (key == "rounded_box")
    m = roundedBox(0.45f);
  else if (key == "pebble")
    m = roundedBox(1.0f, 0.1f);
  else if (key == "ledge")
    m = roundedBox(0.3f, 0, 0.6f);
  else if (key == "limb")
    m = capsule(0.5f, 3.0f);
  else
    return nullptr;
  cache[key] = m;
  return m;
}

// An unknown name leaves v null before the failure is reported.
void readField(const FieldReader& r, std::shared_ptr<Mesh>& v) {
  if (r.isNull()) {
    v.reset();
    return;
  }
  std::string name = r.string();
  v = Mesh::primitive(name);
  if (!v)
    r.fail("unknown mesh '" + name +
           "' (box, sphere, capsule, quad, rounded_box, pebble, ledge, limb)");
}

}  // namespace hh
