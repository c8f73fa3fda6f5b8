// A shared climb the player opened (a page's link, --watch): what it holds, or the one line
// that refuses it, until the player has watched or raced it. One per process, as the page's
// address is; set before the first scene, read by the title's card and the play scene.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/climb_link.h"

namespace handhold {

class ClimbRequest {
 public:
  enum class Wanted { Watch, Race };
  struct Pending {
    std::optional<Climb> climb;
    std::string refusal;  // the line shown when the link was refused
    Wanted wanted = Wanted::Watch;
  };

  // The play scene a climb plays in.
  static const char* sceneOf(const Climb& climb) {
    return climb.mode == Climb::Mode::Jump ? "JumpPlay" : "GripPlay";
  }

  // Reads the link; a refused one keeps only its line.
  static void open(std::string_view link);
  static Pending* pending();
  static void clear();

  // --watch LINK|FILE: a text holding "climb=" is a link; anything else names a file the
  // player gave on the command line, read within the link's bound.
  static std::string linkFromArgument(const std::string& value);
};

}  // namespace handhold
