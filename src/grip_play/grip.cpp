/*
 * Fixes limbs to holds with breakable joints and tracks which hold a dragged limb touches. Trigger
 * contacts only list nearby holds in near_; the distance to a hold's surface then decides whether
 * it becomes block, the hold a release fixes to. updateCatch() repeats that test as the limb
 * moves. A joint break raises the event before the limb's own clean-up.
 */
#include "grip_play/grip.h"

#include <algorithm>
#include <charconv>

#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "engine/render/mesh.h"
#include "grip_play/constants.h"

namespace handhold {

void Grip::onCreate() {
  rb = object().getComponent<hh::RigidBody>();
  defaultRot = transform().localRotation();
}

void Grip::connectJoint(Block& b) {
  auto& j = object().addComponent<hh::FixedJoint>();
  joint = &j;
  j.setBreakForce(Constants::jointForceLimit);
  j.setBreakTorque(Constants::jointTorqueLimit);
  j.setConnectedBody(b.rb.get());
  b.gripSet.insert(this);
}

// Without a joint this returns early and leaves block alone, so a repeated call changes nothing.
void Grip::disconnectJoint() {
  if (!joint) return;
  world().destroy(*joint);
  joint.reset();
  if (block) {
    block->changeMaterial(false);
    block.reset();
  }
}

void Grip::dropFromWall() {
  disconnectJoint();
  // Reached with block set only when there was no joint, as for a limb still being dragged over a
  // hold.
  if (block) block->changeMaterial(false);
  rb->setKinematic(false);
  isCatch = false;
}

bool Grip::touches(const Block& b) const {
  return b.surfaceDistance(transform().position()) <= Constants::catchReach;
}

// The hold rules of a trigger contact, applied to the smaller volume of a visible touch.
void Grip::touchBegins(Block& b) {
  // The latest touch wins: going from hold A onto B while still touching A makes B the block.
  block = &b;
  b.changeMaterial(true);
}

void Grip::touchEnds(Block& b) {
  // Leaving a hold that is no longer block changes nothing, so a limb that went from A to B keeps
  // B when A ends.
  if (!block || block.get() != &b) return;
  b.gripSet.erase(this);
  if (b.gripSet.empty()) b.changeMaterial(false);
  block.reset();
}

void Grip::updateCatch() {
  if (!isCatch) return;
  for (Near& n : near_) {
    bool now = touches(*n.hold);
    // Only a change acts, so a hold touched for many steps does not retake block from one touched
    // later.
    if (now == n.touching) continue;
    n.touching = now;
    if (now)
      touchBegins(*n.hold);
    else
      touchEnds(*n.hold);
  }
}

void Grip::pickedFrom(Block& hold) {
  // Any earlier entry goes first, so a hold is listed once.
  std::erase_if(near_, [&hold](const Near& n) { return n.hold == &hold; });
  near_.push_back({&hold, touches(hold)});
  if (near_.back().touching) touchBegins(hold);
}

void Grip::onTriggerEnter(hh::Collider& other) {
  if (!isCatch) return;
  Block* b = other.object().getComponent<Block>();
  if (!b) return;
  std::erase_if(near_, [b](const Near& n) { return n.hold == b; });
  near_.push_back({b, touches(*b)});
  if (near_.back().touching) touchBegins(*b);
}

void Grip::onTriggerExit(hh::Collider& other) {
  if (!isCatch) return;
  Block* b = other.object().getComponent<Block>();
  if (!b) return;
  std::erase_if(near_, [b](const Near& n) { return n.hold == b; });
  // Leaving the catch volume ends the touch without measuring the distance.
  touchEnds(*b);
}

void Grip::onJointBreak(float breakForce) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, breakForce);
  hh::log::debug(std::string_view(buf, ec == std::errc() ? static_cast<size_t>(end - buf) : 0));
  // Listeners may already drop this limb through dropFromWall(); the disconnectJoint() after it
  // then finds no joint and returns.
  onJointBreak_.raise();
  disconnectJoint();
}

void Block::onCreate() {
  rb = object().getComponent<hh::RigidBody>();
  meshRenderer = object().getComponent<hh::MeshRenderer>();
}

float Block::surfaceDistance(hh::Vec3 world) const {
  const hh::Transform& t = transform();
  hh::Vec3 lo{}, hi{};
  if (meshRenderer && meshRenderer->mesh &&
      meshRenderer->mesh->boundsMin() != meshRenderer->mesh->boundsMax()) {
    lo = meshRenderer->mesh->boundsMin();
    hi = meshRenderer->mesh->boundsMax();
  } else if (const auto* box = object().getComponent<hh::BoxCollider>()) {
    lo = box->center() - box->size() * 0.5f;
    hi = box->center() + box->size() * 0.5f;
  } else if (const auto* sphere = object().getComponent<hh::SphereCollider>()) {
    hh::Vec3 c = t.transformPoint(sphere->center());
    // The x scale alone sizes the radius, which assumes an evenly scaled hold.
    float r = sphere->radius() * t.lossyScale().x;
    return std::max(0.0f, hh::distance(world, c) - r);
  } else {
    return hh::distance(world, t.position());
  }
  // The nearest point of the box, found in the hold's own space and measured in the world's,
  // so a scaled or turned hold measures true.
  hh::Vec3 local = t.inverseTransformPoint(world);
  // With bounds of -0.5 to 0.5, a local x of 0.8 clamps to 0.5; at scale 2 that gap measures 0.6
  // in the world, not 0.3. A point inside clamps to itself and gives 0.
  hh::Vec3 nearest{std::clamp(local.x, lo.x, hi.x), std::clamp(local.y, lo.y, hi.y),
                   std::clamp(local.z, lo.z, hi.z)};
  return hh::distance(world, t.transformPoint(nearest));
}

void Block::changeMaterial(bool isGrip) {
  if (meshRenderer) meshRenderer->setMaterial(isGrip ? gripMat : defaultMat);
}

}  // namespace handhold
