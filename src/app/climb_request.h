// A shared climb the player opened (a page's link, --watch): what it holds, or the one line
// that refuses it, until the player has watched or raced it. One per process, as the page's
// address is; set before the first scene, read by the title's card and the play scene.
#pragma once

#include <functional>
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

  // Where a kind of climb is played: its scene, the card's name for it ("Level 3"), and the
  // line that refuses one the game reads but will not play (none: it plays). A grip level's
  // is built in; a mode with none of its own is refused as another version's.
  struct Place {
    std::string scene;
    std::function<std::string(const Climb&)> name;
    std::function<std::optional<std::string>(const Climb&)> refusal;
  };
  static void setPlace(Climb::Mode mode, Place place);
  static const Place* placeOf(Climb::Mode mode);

  // Reads the link; a refused one keeps only its line.
  static void open(std::string_view link);
  // The request, its place's refusal asked on the first look (after every option is applied,
  // --today among them).
  static Pending* pending();
  static void clear();

  // --watch LINK|FILE: a text holding "climb=" is a link; anything else names a file the
  // player gave on the command line, read within the link's bound.
  static std::string linkFromArgument(const std::string& value);
};

}  // namespace handhold
