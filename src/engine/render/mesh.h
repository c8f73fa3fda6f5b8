// Triangle meshes. Triangles are wound clockwise as seen from their front, so a face's normal
// is (b - a) x (c - a); primitives follow the same rule.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/texture.h"

namespace hh {

class FieldReader;

class Mesh {
 public:
  Mesh() = default;

  const std::vector<Vec3>& vertices() const { return vertices_; }
  const std::vector<int>& triangles() const { return triangles_; }
  const std::vector<Vec3>& normals() const { return normals_; }
  const std::vector<Vec2>& uv() const { return uv_; }

  // Replaces the vertices; triangles that no longer fit are dropped.
  void setVertices(std::vector<Vec3> v);
  // Three indices per triangle; throws std::invalid_argument for a count not divisible by 3 or
  // an index outside the vertices. Recomputes the normals.
  void setTriangles(std::vector<int> t);
  void setUv(std::vector<Vec2> uv);  // one per vertex, or empty
  // Area-weighted average of the faces around each vertex.
  void recalculateNormals();
  // Normals of one's own (one per vertex); the next setTriangles recomputes them.
  void setNormals(std::vector<Vec3> n);
  void clear();

  // Axis-aligned bounds of the vertices (both zero for an empty mesh).
  Vec3 boundsMin() const { return boundsMin_; }
  Vec3 boundsMax() const { return boundsMax_; }

  // Centred on the origin; the quad lies in z = 0 facing -z (towards a camera looking along +z).
  static std::shared_ptr<Mesh> box(Vec3 size = {1, 1, 1});
  static std::shared_ptr<Mesh> sphere(float radius = 0.5f, int segments = 24);
  static std::shared_ptr<Mesh> capsule(float radius = 0.5f, float height = 2.0f, int segments = 16);
  static std::shared_ptr<Mesh> quad(Vec2 size = {1, 1});
  // A unit cube whose edges are rounded by `rounding` of its half-size (1: an ellipsoid),
  // smooth-shaded; `lumps` pushes its surface in and out by up to that fraction, `wedge` thins
  // the front (-z) half towards the bottom by up to that fraction, like an incut edge.
  static std::shared_ptr<Mesh> roundedBox(float rounding, float lumps = 0, float wedge = 0);
  // A shared, cached primitive by name; nullptr for an unknown name. "box" (or "cube"),
  // "sphere", "capsule", "quad"; the holds "rounded_box", "pebble" and "ledge", which fill the
  // unit cube as "box" does; "limb", a capsule of the same radius whose end caps are centred
  // on its ends instead of ending there, so two limbs scaled to meet at a joint overlap in a
  // ball round it and show no gap however the joint bends.
  static std::shared_ptr<Mesh> primitive(const std::string& name);

  // ---- for the renderer ----
  uint64_t version() const { return version_; }
  const GpuWatch& gpuWatch() const { return gpuWatch_; }

 private:
  void changed();
  std::vector<Vec3> vertices_, normals_;
  std::vector<int> triangles_;
  std::vector<Vec2> uv_;
  Vec3 boundsMin_{}, boundsMax_{};
  uint64_t version_ = 1;
  GpuWatch gpuWatch_;
};

// A primitive's name in a scene file (see Mesh::primitive).
void readField(const FieldReader& r, std::shared_ptr<Mesh>& v);

}  // namespace hh
