/*
 * Finds a world's cameras and converts between world and screen points. The projection matrix and
 * the point conversions share fieldOfView and aspect(), so a change to one must be matched in the
 * others. Screen points carry the depth along the view axis in z, which lets screenToWorldPoint()
 * undo worldToScreenPoint().
 */
#include "engine/render/camera.h"

#include <algorithm>

#include "engine/core/world.h"
#include "engine/maths/maths.h"

namespace hh {

namespace {
// At least 1 by 1, so an empty screen never divides by zero.
Vec2 screenSize(const Camera& c) {
  const Screen& s = c.world().screen();
  return {static_cast<float>(std::max(s.width, 1)), static_cast<float>(std::max(s.height, 1))};
}
}  // namespace

Camera* Camera::main(const World& world) {
  auto all = world.findAll<Camera>();
  for (Camera* c : all)
    if (c->object().tag() == "MainCamera") return c;
  return all.empty() ? nullptr : all.front();
}

std::vector<Camera*> Camera::allActive(const World& world) {
  auto all = world.findAll<Camera>();
  // Stable, so cameras of equal depth keep the order findAll() gave them.
  std::stable_sort(all.begin(), all.end(),
                   [](Camera* a, Camera* b) { return a->depth < b->depth; });
  return all;
}

float Camera::aspect() const {
  Vec2 s = screenSize(*this);
  return s.x / s.y;
}

Mat4 Camera::viewMatrix() const {
  // Our cameras look along +z; GL's eye space looks along -z, so mirror z after the inverse.
  Mat4 inv = Mat4::trs(transform().position(), transform().rotation(), {1, 1, 1}).inverseRigid();
  Mat4 flip;
  flip.m[10] = -1;
  return flip * inv;
}

Mat4 Camera::projectionMatrix() const {
  return Mat4::perspective(fieldOfView, aspect(), nearClip, farClip);
}

Vec3 Camera::worldToScreenPoint(Vec3 world) const {
  Vec2 size = screenSize(*this);
  Vec3 local = transform().rotation().inverse() * (world - transform().position());
  // Half the view's height at depth 1. With a 90 degree field t is 1, so on a 600 high screen
  // local y 5 at depth 10 gives ny 0.5 and screen y 450.
  float t = maths::tan(fieldOfView * kDegToRad * 0.5f);
  float z = local.z;
  // Points behind the camera mirror through the centre, as a projection divide does.
  float w = std::fabs(z) < 1e-12f ? 1e-12f : z;
  float nx = local.x / (w * t * aspect());
  float ny = local.y / (w * t);
  return {(nx * 0.5f + 0.5f) * size.x, (ny * 0.5f + 0.5f) * size.y, z};
}

Vec3 Camera::screenToWorldPoint(Vec3 screen) const {
  Vec2 size = screenSize(*this);
  float t = maths::tan(fieldOfView * kDegToRad * 0.5f);
  float nx = screen.x / size.x * 2 - 1, ny = screen.y / size.y * 2 - 1;
  // At depth 0 every pixel lands on the camera's own position.
  Vec3 local{nx * t * aspect() * screen.z, ny * t * screen.z, screen.z};
  return transform().position() + transform().rotation() * local;
}

// The points lie one unit of depth apart, so their difference is never zero; the ray starts on the
// near plane.
Ray Camera::screenPointToRay(Vec2 screen) const {
  Vec3 nearPoint = screenToWorldPoint({screen.x, screen.y, nearClip});
  Vec3 farPoint = screenToWorldPoint({screen.x, screen.y, nearClip + 1});
  return {nearPoint, (farPoint - nearPoint).normalized()};
}

}  // namespace hh
