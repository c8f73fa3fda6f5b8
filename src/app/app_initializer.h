// What the game fixes once per launch, before its first scene.
#pragma once

namespace hh {
class World;
}

namespace handhold {

class AppInitializer {
 public:
  // Run once by the runtime's start-up hook; nothing else calls it.
  static void Initialize(hh::World& world);
};

}  // namespace handhold
