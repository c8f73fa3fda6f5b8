// The program: command line, start-up hook, the frame loop, headless mode, replays and the
// closing JSON line.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace hh {

class World;
class ReportFields;

struct GameSetup {
  // The game's name: the window title, its files folder, the first word of its messages.
  std::string appName;
  // The screen the game is laid out for, in pixels: a headless run's, and the window's at first.
  int screenWidth = 0, screenHeight = 0;
  // The canvas units its UI is laid out in (its canvas scalers' reference resolution): the
  // engine's own words on screen (a scene that failed to load) are laid out in them too.
  float canvasWidth = 0, canvasHeight = 0;
  std::vector<std::string> buildList;  // scene names by build index; the first opens the game
  std::string version;                 // what --version prints after the program's name
  std::function<void()> registerComponents;
  // The world, as soon as it is made: what the game keeps per world (its layers' names, ...).
  std::function<void(World&)> setUpWorld;
  std::function<void(World&)> startupHook;  // once, before the first scene loads
  // Once, before the start-up hook: whether the run has no window.
  std::function<void(bool headless)> runKind;
  // Back (Escape / the back button): true when the game handled it, otherwise the game quits.
  std::function<bool(World&)> onBack;
  // The window lost focus or went to the background (or a replay says so), before the frame.
  std::function<void(World&)> onFocusLost;
  // The run is about to end (before its outputs and closing line): the last saves.
  std::function<void(World&)> onRunEnd;
  // Fields of the closing line that belong to the game rather than to one component.
  std::function<void(World&, ReportFields&)> report;

  // Options of the game's own, applied after the files directory is set and before the
  // first scene loads; apply throws std::invalid_argument for a bad value.
  struct Option {
    std::string name;  // "--level"
    std::string valueName;
    std::string help;
    std::function<void(World&, const std::string&)> apply;
  };
  std::vector<Option> options;
  // Once the options are applied, before the first scene loads: the scene the run opens with
  // (--scene's, or the build list's first). Throws std::invalid_argument to refuse that scene
  // with these options, a usage error.
  std::function<void(const std::string& scene)> checkStartScene;
  // Failures the game played on through (a save that could not be written): a headless run
  // with any exits 1, after its closing line.
  std::function<int(World&)> failures;
};

// A game set up from its command line, run one frame at a time.
class GameRun {
 public:
  ~GameRun();
  // One frame: the window's or the replay's input, World::frame, drawing and the trace line.
  // False, without running a frame, once the run is over (its frame count reached, the window
  // closed, back not handled). Never sleeps.
  bool frame();
  // In a window, sleeps to hold the world's target frame rate (a browser paces frames itself).
  void waitForNextFrame() const;
  // Writes the screenshot, the recording and the trace, prints the closing line; returns the
  // process exit code: 1 when one of the files cannot be written (each a one-line message, the
  // old file left as it was), or for a headless run that met asset errors or game failures.
  int finish();
  World& world();

  struct Impl;

 private:
  friend std::unique_ptr<GameRun> startGame(int, char**, const GameSetup&, int&);
  explicit GameRun(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Sets the game up for a host that owns the main loop (a browser): call frame() once per frame
// until it returns false, then finish(). nullptr when the run ends before its first frame
// (--help; a bad command line: exit code 2; a file that cannot be read: 1), with a one-line
// message on stderr and the exit code in exitCode.
std::unique_ptr<GameRun> startGame(int argc, char** argv, const GameSetup& setup, int& exitCode);

// The closing line as it would read now: scene, frames, errors and the report fields.
std::string closingLine(World& world, const GameSetup& setup);

// Runs the game to its end; returns the process exit code.
int runGame(int argc, char** argv, const GameSetup& setup);

}  // namespace hh
