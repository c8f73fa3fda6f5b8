// Bullet shapes from collider settings, scaled by the object; shape volumes for mass sharing.
#include <algorithm>
#include <cmath>

#include "engine/physics/physics_internal.h"
#include "engine/platform/log.h"

namespace hh {

using namespace physics_detail;

namespace physics_detail {

// A mirrored object has negative scale, which sizes and radii cannot use.
Vec3 absoluteScale(const SceneObject& o) {
  Vec3 s = o.transform().lossyScale();
  return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
}

float shapeVolume(const btCollisionShape* s) {
  switch (s->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
      btVector3 h = static_cast<const btBoxShape*>(s)->getHalfExtentsWithMargin();
      return 8 * h.x() * h.y() * h.z();
    }
    case SPHERE_SHAPE_PROXYTYPE: {
      float r = static_cast<const btSphereShape*>(s)->getRadius();
      return 4.18879f * r * r * r;
    }
    case CAPSULE_SHAPE_PROXYTYPE: {
      auto* c = static_cast<const btCapsuleShape*>(s);
      // Bullet's half height leaves out the round ends, so the volume is a cylinder plus one whole
      // sphere. A radius of 0.5 and h of 1 give about 0.785 + 0.524 = 1.309.
      float r = c->getRadius(), h = 2 * c->getHalfHeight();
      return 3.14159265f * r * r * h + 4.18879f * r * r * r;
    }
    default:
      // Triangle meshes land here; applyBodySettings allows for a total of 0.
      return 0;
  }
}

}  // namespace physics_detail

// On false the shape stays null, and rebuildBodyShape then leaves the collider out.
bool PhysicsWorld::Impl::buildShape(SimulatedCollider& c, Vec3 scale) {
  constexpr float kMin = 1e-4f;
  // The shape goes before the mesh array it points to.
  c.shape.reset();
  c.meshArray.reset();
  Collider* comp = c.component;
  if (auto* box = dynamic_cast<BoxCollider*>(comp)) {
    Vec3 s = hh::scale(box->size(), scale);
    // Bullet takes half extents: a size of 2 scaled by 3 gives 3. The minimum keeps a flat box
    // from having no thickness.
    c.shape = std::make_unique<btBoxShape>(btVector3(std::max(std::fabs(s.x) / 2, kMin),
                                                     std::max(std::fabs(s.y) / 2, kMin),
                                                     std::max(std::fabs(s.z) / 2, kMin)));
  } else if (auto* sphere = dynamic_cast<SphereCollider*>(comp)) {
    // A sphere cannot be stretched, so the largest scale counts for all axes.
    float k = std::max({scale.x, scale.y, scale.z});
    c.shape = std::make_unique<btSphereShape>(std::max(std::fabs(sphere->radius()) * k, kMin));
  } else if (auto* cap = dynamic_cast<CapsuleCollider*>(comp)) {
    int axis = static_cast<int>(cap->axis());
    float along = axis == 0 ? scale.x : axis == 1 ? scale.y : scale.z;
    float across = axis == 0   ? std::max(scale.y, scale.z)
                   : axis == 1 ? std::max(scale.x, scale.z)
                               : std::max(scale.x, scale.y);
    float r = std::max(std::fabs(cap->radius()) * across, kMin);
    // The component's height includes the round ends, Bullet's does not: a height of 2 with a
    // radius of 0.5 leaves 1. A height below the diameter gives 0, which is a sphere.
    float cylinder = std::max(std::fabs(cap->height()) * along - 2 * r, 0.0f);
    if (axis == 0)
      c.shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
    else if (axis == 2)
      c.shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
    else
      c.shape = std::make_unique<btCapsuleShape>(r, cylinder);
  } else if (auto* mesh = dynamic_cast<MeshCollider*>(comp)) {
    const auto& v = mesh->vertices();
    const auto& idx = mesh->indices();
    // Leftover indices are ignored, so 7 make 2 triangles, yet the range check covers them too.
    size_t triangles = idx.size() / 3;
    for (int i : idx)
      if (i < 0 || static_cast<size_t>(i) >= v.size()) {
        log::error("MeshCollider on '" + comp->object().name() + "': index out of range");
        return false;
      }
    if (triangles == 0) return false;
    c.meshVertices.clear();
    for (Vec3 p : v) {
      // Uses the signed scale rather than the parameter, so a mirrored object gets a mirrored
      // mesh.
      Vec3 q = hh::scale(p, comp->object().transform().lossyScale());
      c.meshVertices.insert(c.meshVertices.end(), {q.x, q.y, q.z});
    }
    c.meshIndices.assign(idx.begin(), idx.begin() + static_cast<long>(triangles * 3));
    btIndexedMesh part;
    // Bullet reads these arrays in place, so meshVertices and meshIndices must stay alive and
    // unchanged as long as the shape does.
    part.m_numTriangles = static_cast<int>(triangles);
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(c.meshIndices.data());
    part.m_triangleIndexStride = 3 * sizeof(int);
    part.m_numVertices = static_cast<int>(v.size());
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(c.meshVertices.data());
    part.m_vertexStride = 3 * sizeof(btScalar);
    part.m_indexType = PHY_INTEGER;
    part.m_vertexType = PHY_FLOAT;
    c.meshArray = std::make_unique<btTriangleIndexVertexArray>();
    c.meshArray->addIndexedMesh(part, PHY_INTEGER);
    c.shape = std::make_unique<btBvhTriangleMeshShape>(c.meshArray.get(), true);
  }
  return c.shape != nullptr;
}

}  // namespace hh
