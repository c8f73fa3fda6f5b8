/*
 * Plays a climb in a world of its own and lists its "Climber" object among the host world's
 * guests. Each entry points into run_'s world, so the destructor removes it in its body, before
 * the members are destroyed.
 */
#include "grip_play/ghost.h"

#include <algorithm>

#include "engine/render/draw_list.h"
#include "engine/render/material.h"

namespace handhold {

Ghost::Ghost(hh::World& host, const Climb& climb, std::shared_ptr<const hh::Template> wall,
             hh::Color look)
    : host_(host),
      run_(climb, std::move(wall)),
      look_(hh::Material::create(hh::Material::Shader::Lit, look)) {
  look_->castShadows = false;
  look_->receiveShadows = false;
  if (const hh::SceneObject* climber = run_.world().findObject("Climber"))
    hh::render::GuestBodies::of(host_).guests.push_back({&run_.world(), climber, look_});
}

Ghost::~Ghost() {
  auto& guests = hh::render::GuestBodies::of(host_).guests;
  std::erase_if(guests, [this](const auto& g) { return g.world == &run_.world(); });
}

}  // namespace handhold
