// Sharing a climb and the command line's climbs: in a browser "Share" hands the page the
// climb's fragment (its address goes before it); on the desktop it copies "#climb=CODE" to the
// window's clipboard, and --share FILE writes the same text at every clear and at Share. --watch
// LINK|FILE opens a shared climb; --ghost FILE races one on its level (or a jump run), in place
// of the best's. A
// headless run has no ghost but the one it is given.
#pragma once

#include <optional>
#include <string>

#include "app/climb_link.h"
#include "engine/runtime/runtime.h"

namespace hh {
class World;
}

namespace handhold {

class ClimbShare {
 public:
  // Shares the climb; false when it could not (logged).
  static bool share(const Climb& climb);
  // At a clear: writes the --share file, when one was given.
  static void cleared(const Climb& climb);

  // A run without a window: ghosts only from --ghost.
  static void setHeadless(bool headless);
  static bool headless();
  // The --ghost climb, for a level of a mode (0 for a jump run): nothing when none was given or
  // it is of another.
  static std::optional<Climb> commandLineGhost(int level, Climb::Mode mode = Climb::Mode::Grip);

  // --watch with --scene: the title (its card) or the scene the link's climb plays in; another
  // scene, or a play scene for a refused link, is a usage error naming why.
  static void checkStartScene(const std::string& scene);

  static hh::GameSetup::Option shareOption();
  static hh::GameSetup::Option watchOption();
  static hh::GameSetup::Option ghostOption();
};

}  // namespace handhold
