// The game's play modes in one table, and what the runtime takes from it: the components the
// scene files use, the scene list and the command-line options. A new mode is a folder of its
// own (picked up by the build) and one entry in modes(); the title makes its button.
#pragma once

#include <string>
#include <vector>

#include "engine/core/layers.h"
#include "engine/core/math.h"
#include "engine/runtime/runtime.h"

namespace hh {
class World;
}

namespace handhold {

struct Mode {
  std::string scene;       // its scene file, and its name in the build list
  std::string titleLabel;  // the text of its button on the title
  hh::Color buttonColor;   // and the button's colour
  void (*registerComponents)();
  // The layers its scene files name: each world names them before any file loads.
  std::vector<hh::NamedLayer> layers;
  std::vector<hh::GameSetup::Option> options;  // command-line options of its own
};

// In the order of their buttons on the title.
const std::vector<Mode>& modes();

// Registers the app's and every mode's components; once per process.
void registerGameComponents();
// Readies a world for the game's scenes, before any loads: every mode's layers named in it, and
// the title's buttons from the mode table.
void setUpWorld(hh::World& world);
// Names the layers of these modes in the world. A number that already has another name, or a
// name already on another number, is a std::logic_error naming the mode: two modes (or a mode
// and the engine) picked one layer.
void nameModeLayers(hh::World& world, const std::vector<Mode>& table);
// The title, then each mode's scene.
const std::vector<std::string>& buildList();
// Every mode's command-line options.
std::vector<hh::GameSetup::Option> modeOptions();

}  // namespace handhold
