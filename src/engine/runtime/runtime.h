// The program: command line, start-up hook, the frame loop, headless mode, replays and the
// closing JSON line.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace hh {

class World;
class ReportFields;

struct GameSetup {
  std::vector<std::string> buildList;  // scene names by build index; the first opens the game
  std::function<void()> registerComponents;
  std::function<void(World&)> startupHook;  // once, before the first scene loads
  // Back (Escape / the back button): true when the game handled it, otherwise the game quits.
  std::function<bool(World&)> onBack;
  // Fields of the closing line that belong to the game rather than to one component.
  std::function<void(World&, ReportFields&)> report;

  // Options of the game's own, applied after the files directory is set and before the
  // first scene loads; apply throws std::invalid_argument for a bad value.
  struct Option {
    std::string name;  // "--level"
    std::string valueName;
    std::string help;
    std::function<void(const std::string&)> apply;
  };
  std::vector<Option> options;
};

// Runs the game; returns the process exit code.
int runGame(int argc, char** argv, const GameSetup& setup);

}  // namespace hh
