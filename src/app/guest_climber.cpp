/*
 * Lists the guest world's climber among the host's guest bodies for as long as this object lives.
 * Both worlds are held by reference and have to outlive it.
 */
#include "app/guest_climber.h"

#include <algorithm>

#include "engine/core/world.h"
#include "engine/render/draw_list.h"
#include "engine/render/material.h"

namespace handhold {

GuestClimber::GuestClimber(hh::World& host, const hh::World& guest, hh::Color look)
    : host_(host), guest_(guest), look_(hh::Material::create(hh::Material::Shader::Lit, look)) {
  look_->castShadows = false;
  look_->receiveShadows = false;
  if (const hh::SceneObject* climber = guest_.findObject("Climber"))
    hh::render::GuestBodies::of(host_).guests.push_back({&guest_, climber, look_});
}

GuestClimber::~GuestClimber() {
  auto& guests = hh::render::GuestBodies::of(host_).guests;
  // Matched by world, so a guest that had no "Climber" simply finds nothing to remove.
  std::erase_if(guests, [this](const auto& g) { return g.world == &guest_; });
}

}  // namespace handhold
