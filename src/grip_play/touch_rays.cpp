#include "grip_play/touch_rays.h"

#include "engine/core/layers.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "grip_play/camera_glide.h"
#include "grip_play/grip.h"
#include "grip_play/grip_physics.h"

namespace handhold {

TouchRays::TouchRays(hh::World& world, hh::Camera& camera, const CameraGlide& glide)
    : world_(world), camera_(camera), glide_(glide) {}

hh::Ray TouchRays::rayThrough(hh::Vec2 screen) const {
  const hh::Time& time = world_.time();
  const double touchedAt = CameraGlide::stepClock(time) - time.fixedDeltaTime;
  // The camera set where the glide has it, and put back: moving a ray after it is cast rounds
  // differently for each drawn camera, and the climb with it.
  hh::Transform& t = camera_.transform();
  const hh::Vec3 drawn = t.localPosition();
  t.setPosition(glide_.at(touchedAt));
  const hh::Ray ray = camera_.screenPointToRay(screen);
  t.setLocalPosition(drawn);
  return ray;
}

Grip* TouchRays::limbAt(hh::Vec2 screen) const {
  const hh::PhysicsWorld& physics = hh::PhysicsWorld::of(world_);
  auto hit = physics.raycast(rayThrough(screen), kLength, hh::layers::bit(GripPhysics::kPickLayer));
  return hit ? hit->object->getComponent<Grip>() : nullptr;
}

std::optional<hh::Vec2> TouchRays::wallAt(hh::Vec2 screen) const {
  const hh::PhysicsWorld& physics = hh::PhysicsWorld::of(world_);
  auto hit = physics.raycast(rayThrough(screen), kLength, hh::layers::bit(GripPhysics::kWallLayer));
  if (!hit) return std::nullopt;
  return hh::Vec2{hit->point.x, hit->point.y};
}

}  // namespace handhold
