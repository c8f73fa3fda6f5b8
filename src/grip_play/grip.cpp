#include "grip_play/grip.h"

#include <charconv>

#include "engine/core/world.h"
#include "engine/platform/log.h"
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

void Grip::disconnectJoint() {
  if (!joint) return;
  world().destroy(*joint);
  joint.reset();
  if (block) {
    block->changeMaterial(false);
    block.reset();
  }
}

void Grip::onTriggerEnter(hh::Collider& other) {
  if (!isCatch) return;
  Block* b = other.object().getComponent<Block>();
  if (!b) return;
  block = b;
  b->changeMaterial(true);
}

void Grip::onTriggerExit(hh::Collider& other) {
  if (!isCatch) return;
  Block* b = other.object().getComponent<Block>();
  if (!b || !block || block.get() != b) return;
  b->gripSet.erase(this);
  if (b->gripSet.empty()) b->changeMaterial(false);
  block.reset();
}

void Grip::onJointBreak(float breakForce) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, breakForce);
  hh::log::debug(std::string_view(buf, ec == std::errc() ? static_cast<size_t>(end - buf) : 0));
  if (onJointBreak_.hasSubscribers()) onJointBreak_.raise();
  disconnectJoint();
}

void Block::onCreate() {
  rb = object().getComponent<hh::RigidBody>();
  meshRenderer = object().getComponent<hh::MeshRenderer>();
}

void Block::changeMaterial(bool isGrip) {
  if (meshRenderer) meshRenderer->setMaterial(isGrip ? gripMat : defaultMat);
}

}  // namespace handhold
