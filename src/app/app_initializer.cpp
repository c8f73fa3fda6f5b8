#include "app/app_initializer.h"

#include "app/upright_note.h"
#include "engine/core/world.h"
#include "engine/platform/publisher_sdk.h"

namespace handhold {

void AppInitializer::Initialize(hh::World& world) {
  world.time().targetFrameRate = 60;
  // One finger plays the game: the first active touch is the pointer.
  world.pointer().multiTouchEnabled = false;
  hh::publisher_sdk::init();
  UprightNote::addTo(world);
}

}  // namespace handhold
