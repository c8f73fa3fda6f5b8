/*
 * Fills one GameSetup with the game's constants and callbacks and gives it to the engine, which
 * calls back into the app as the run goes on. On the desktop runGame's result is the exit code; in
 * a browser the run is started, its frames are handed to the page, and main returns.
 */
#include <memory>
#include <string>

#include "app/app_info.h"
#include "app/app_initializer.h"
#include "app/climb_share.h"
#include "app/pause_menu.h"
#include "app/save_notice.h"
#include "app/title_menu.h"
#include "engine/platform/host.h"
#include "engine/runtime/runtime.h"
#include "engine/runtime/trace.h"
#include "game_registry.h"
#include "jump_play/game_controller.h"
#include "jump_play/jump_race.h"

namespace {

#ifdef __EMSCRIPTEN__
// The page drives the frames: main returns at once, so the run lives on in a static (setup
// is main's static).
int runInPage(int argc, char** argv, const hh::GameSetup& setup) {
  // The callbacks below use this pointer after the function has returned, so a local would be
  // destroyed under them.
  static std::unique_ptr<hh::GameRun> run;
  int code = 0;
  run = hh::startGame(argc, argv, setup, code);
  // No run means there is nothing to drive: the code startGame filled in is returned and no page
  // callback is installed.
  if (!run) return code;
  hh::host::answerPage([&setup] { return hh::closingLine(run->world(), setup); },
                       [] { return hh::traceLine(run->world()); });
  hh::host::runFrames([] { return run->frame(); }, [] { run->finish(); });
  return 0;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  // Static because runInPage's closing-line callback holds a reference to it, which must outlive
  // main in the browser.
  static hh::GameSetup setup;
  setup.appName = handhold::kAppName;
  setup.screenWidth = handhold::kDesignWidth;
  setup.screenHeight = handhold::kDesignHeight;
  setup.canvasWidth = handhold::kCanvasWidth;
  setup.canvasHeight = handhold::kCanvasHeight;
  setup.buildList = handhold::buildList();
  setup.version = HANDHOLD_VERSION;
  setup.registerComponents = handhold::registerGameComponents;
  setup.setUpWorld = handhold::setUpWorld;
  setup.runKind = [](bool headless) { handhold::ClimbShare::setHeadless(headless); };
  setup.startupHook = [](hh::World& world) { handhold::AppInitializer::Initialize(world); };
  setup.onBack = [](hh::World& world) {
    return hh::host::backDone(handhold::TitleMenu::handleBack(world));
  };
  // A world may have no pause menu, in which case losing focus does nothing.
  setup.onFocusLost = [](hh::World& world) {
    if (handhold::PauseMenu* menu = handhold::PauseMenu::of(world)) menu->pause();
  };
  // Every jump controller keeps its best before any race is finished; worlds with neither pass
  // through both loops untouched.
  setup.onRunEnd = [](hh::World& world) {
    for (handhold::GameController* jump : world.findAll<handhold::GameController>())
      jump->keepBest();
    for (handhold::JumpRace* race : world.findAll<handhold::JumpRace>()) race->finish();
  };
  setup.options = handhold::modeOptions();
  setup.checkStartScene = handhold::ClimbShare::checkStartScene;
  setup.failures = [](hh::World& world) { return handhold::SaveNotice::failures(world); };
#ifdef __EMSCRIPTEN__
  // Returns while the game is still running, so nothing that must wait for the run's end may be
  // placed after it.
  return runInPage(argc, argv, setup);
#else
  return hh::runGame(argc, argv, setup);
#endif
}
