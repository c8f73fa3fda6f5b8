// The program around the world (its command line is command_line.cpp's). In this file:
//   Recorder                        --record: the pointer's samples, written at the end
//   StateHashWriter                 --state-hashes: the simulation's hash after every step
//   closingLine                     the JSON line a headless run ends with
//   GameRun::Impl                   one run: set-up, each frame's input and frame, finish
//   startGame, runGame              the entry points (errors become exit codes)
#include "engine/runtime/runtime.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

#include "engine/assets/loader.h"
#include "engine/audio/audio.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/platform/app_identity.h"
#include "engine/platform/files.h"
#include "engine/platform/log.h"
#include "engine/platform/random.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/presenter.h"
#include "engine/render/window.h"
#include "engine/runtime/command_line.h"
#include "engine/runtime/replay.h"
#include "engine/runtime/trace.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace hh {
namespace {

using cli::Options;
using cli::UsageError;

constexpr float kHeadlessDelta = 1.0f / 60.0f;
// How long a headless run may go on past its replay's last sample or focus loss.
constexpr double kAfterReplaySeconds = 10;

// Set while the program's statics start, before main: the start-up figure's zero.
const std::chrono::steady_clock::time_point kProgramStart = std::chrono::steady_clock::now();

// One line on stderr, after the game's name.
// Messages name what the command line gave, which may hold anything.
void printError(const GameSetup& setup, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", setup.appName.c_str(), cli::printable(message).c_str());
}

void printReport(World& world, const GameSetup& setup) {
  std::puts(closingLine(world, setup).c_str());
  std::fflush(stdout);
}

// Writes the pointer events the world received as timed samples.
class Recorder {
 public:
  void record(std::span<const PointerEvent> events) {
    for (const PointerEvent& e : events) {
      if (e.kind != PointerEvent::Kind::Move) held_ = e.kind == PointerEvent::Kind::Down;
      if (!replay_.samples.empty()) {
        const PointerSample& last = replay_.samples.back();
        if (last.down == held_ && last.position == e.position) continue;
      }
      const double t = std::max(e.time, replay_.samples.empty() ? 0.0 : replay_.samples.back().t);
      replay_.samples.push_back({t, e.position, held_});
    }
  }
  Replay& replay() { return replay_; }

 private:
  Replay replay_;
  bool held_ = false;
};

// After every physics step, one line "STEP HASH" (the step from 1, the hash in 16 hex digits),
// so that two builds' runs of one replay can be compared step by step. Added after the physics,
// so it sees each step's outcome.
class StateHashWriter : public System {
 public:
  StateHashWriter(World& world, const std::string& path) : world_(world), file_(path) {}

  void physicsStep(float) override {
    char line[48];
    std::snprintf(line, sizeof line, "%lld %016llx\n", ++steps_,
                  static_cast<unsigned long long>(PhysicsWorld::of(world_).stateHash()));
    pending_ += line;
    if (pending_.size() >= (1u << 16)) flush();
  }
  // Writes the rest and puts the file in place; false with a one-line message on a failure.
  bool close(std::string& error) {
    try {
      flush();
      file_.commit();
      return true;
    } catch (const files::FileError& e) {
      error = std::string("cannot write state hashes: ") + e.what();
      return false;
    }
  }

 private:
  void flush() {
    file_.write(pending_.data(), pending_.size());
    pending_.clear();
  }
  World& world_;
  files::ReplacingFile file_;
  std::string pending_;
  long long steps_ = 0;
};

// A window whose scene could not be built says so, rather than showing an empty screen; in the
// game's canvas units.
void showLoadFailure(World& world, const std::string& message, Vec2 canvasSize) {
  SceneObject& o = world.createObject("~LoadFailure");
  o.addComponent<Canvas>().sortingOrder = 120;
  CanvasScaler& scaler = o.addComponent<CanvasScaler>();
  scaler.referenceResolution = canvasSize;
  scaler.matchWidthOrHeight = 0.5f;
  SceneObject& label = world.createObject("~LoadFailure_Text");
  label.transform().setParent(&o.transform(), false);
  Text& words = label.addComponent<Text>();
  words.setText(message);
  words.setFontSize(40);
  words.setAlignment(Text::Alignment::MiddleCenter);
  words.setRaycastTarget(false);
  words.rectTransform().stretchToParent();
  words.rectTransform().setOffsetMin({60, 0});
  words.rectTransform().setOffsetMax({-60, 0});
}

}  // namespace

std::string closingLine(World& world, const GameSetup& setup) {
  ReportFields fields = world.report();
  if (setup.report) setup.report(world, fields);
  std::string line = "{\"scene\":" + ReportFields::quote(world.scenes().activeName()) +
                     ",\"frames\":" + std::to_string(world.time().frameCount) +
                     ",\"errors\":" + std::to_string(log::errorCount());
  for (const auto& [k, v] : fields.fields()) line += "," + ReportFields::quote(k) + ":" + v;
  line += "}";
  return line;
}

// Everything one run holds, in the order it is set up (and the reverse of the order it goes).
struct GameRun::Impl {
  Impl(Options options, const GameSetup& gameSetup) : o(std::move(options)), setup(gameSetup) {}

  void setUp();
  void readInput(World& world);
  // The window's size, density and safe area; --insets stands in for the device's.
  void takeWindowScreen() {
    Screen& s = world->screen();
    s.width = window->width();
    s.height = window->height();
    s.density = window->density();
    s.safeArea = o.insets ? *o.insets : window->safeArea();
  }
  bool frame();
  int finish();
  // The start-up benchmark waits for the line. The sound device and the vibrator can take
  // longer to open than a frame to draw, so they open once the first frame is on screen.
  void afterFirstFrame() {
    firstFrameShown = true;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - kProgramStart);
    std::string line = "first frame shown after ";
    line += std::to_string(ms.count());
    line += " ms";
    log::verbose(line);
    sound.emplace();
  }

  const Options o;
  const GameSetup& setup;
  std::optional<TraceWriter> trace;
  StateHashWriter* stateHashes = nullptr;  // owned by the world
  std::optional<ReplayPlayer> player;
  std::unique_ptr<World> world;
  std::unique_ptr<Presenter> window;
  std::optional<audio::DeviceSession> sound;  // with a window only: a headless run is silent
  long long maxFrames = -1;
  Recorder recorder;
  InputFrame input;
  std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
  int assetErrorsBefore = assets::errorCount();
  bool firstFrameShown = false;
};

void GameRun::Impl::setUp() {
  app::setName(setup.appName);
  if (!o.dataDir.empty()) files::setFilesDirectoryOverride(o.dataDir);
  if (!o.assets.empty()) assets::setRoot(o.assets);
  assets::checkRoot();
  if (o.seed) random::seed(*o.seed);

  // Opened first, so a bad path ends the run before any frame.
  cli::checkOutputTargets(o);
  if (!o.trace.empty()) trace.emplace(o.trace);

  std::pair<int, int> screen =
      o.screen.value_or(std::make_pair(setup.screenWidth, setup.screenHeight));
  double replaySeconds = 0;
  if (!o.replay.empty()) {
    // Read once: a pipe cannot be read again.
    Replay r = Replay::load(o.replay);
    replaySeconds = r.duration();
    if (r.screen && !o.screen) screen = *r.screen;
    player.emplace(std::move(r));
  }

  if (o.insets) cli::checkInsetsLeaveRoom(*o.insets, screen);

  registerRenderComponents();
  registerUiComponents();
  registerPhysicsComponents();
  if (setup.registerComponents) setup.registerComponents();
  world = std::make_unique<World>();
  if (setup.setUpWorld) setup.setUpWorld(*world);
  world->addSystem(std::make_unique<PhysicsWorld>());
  if (!o.stateHashes.empty()) {
    try {
      auto writer = std::make_unique<StateHashWriter>(*world, o.stateHashes);
      stateHashes = writer.get();
      world->addSystem(std::move(writer));
    } catch (const files::FileError& e) {
      throw std::runtime_error(std::string("cannot write state hashes: ") + e.what());
    }
  }
  world->scenes().setBuildList(setup.buildList);
  world->scenes().builder = [headless = o.headless,
                             canvas = Vec2{setup.canvasWidth, setup.canvasHeight}](
                                World& w, const std::string& name) {
    const std::string error = assets::buildScene(w, name);
    if (!error.empty() && !headless) showLoadFailure(w, error, canvas);
  };
  world->screen().width = screen.first;
  world->screen().height = screen.second;
  if (o.insets) world->screen().safeArea = *o.insets;

  if (!o.headless) {
    window = createWindowPresenter({screen.first, screen.second, setup.appName});
    takeWindowScreen();
    if (!o.screenshot.empty()) keepFramesForScreenshot(*window);
    auto start = std::chrono::steady_clock::now();
    world->time().realtimeSource = [start] {
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
  }

  if (setup.runKind) setup.runKind(o.headless);
  if (setup.startupHook)
    World::guarded("start-up hook", nullptr, [&] { setup.startupHook(*world); });
  for (const auto& [opt, value] : o.gameOptions) {
    try {
      opt->apply(*world, value);
    } catch (const std::invalid_argument& e) {
      throw UsageError(opt->name + ": " + e.what());
    }
  }
  const std::string& firstScene = o.scene.empty() ? setup.buildList.at(0) : o.scene;
  if (setup.checkStartScene) {
    try {
      setup.checkStartScene(firstScene);
    } catch (const std::invalid_argument& e) {
      throw UsageError(e.what());
    }
  }
  world->loadSceneNow(firstScene);

  maxFrames = o.frames.value_or(-1);
  if (o.headless && !o.frames) {
    // Without a frame count a headless run plays its replay and two seconds more, or one second.
    const double seconds = player ? replaySeconds + 2.0 : 1.0;
    maxFrames = static_cast<long long>(seconds * 60.0 + 0.5);
  }
  if (o.headless && player) {
    // Nothing happens after a replay's last event: a run (and its trace) ends soon after it.
    const long long most = static_cast<long long>((replaySeconds + kAfterReplaySeconds) * 60.0);
    maxFrames = maxFrames < 0 ? most : std::min(maxFrames, most);
  }
}

// The frame's input phase: the replay's pointer, or else the window's.
void GameRun::Impl::readInput(World& w) {
  if (player) {
    player->advance(w.time().unscaledTime - w.time().unscaledDeltaTime, w.time().unscaledDeltaTime,
                    w.pointer());
    return;
  }
  for (const PointerEvent& e : input.pointer) w.pointer().add(e);
}

bool GameRun::Impl::frame() {
  if (maxFrames >= 0 && world->time().frameCount >= maxFrames) return false;
  float dt = kHeadlessDelta;
  if (window) {
    auto now = std::chrono::steady_clock::now();
    dt = std::min(0.1f, std::chrono::duration<float>(now - last).count());
    // A slow window (a software GPU) then runs frame for frame as a headless run does.
    if (world->time().frameCount == 0 || o.fixedDelta) dt = kHeadlessDelta;
    last = now;
  }
  input = {};
  if (window) {
    window->pollInput(*world, input, dt);
    takeWindowScreen();
  }
  if (input.quit) return false;
  // Before the frame's clocks advance, so a pause takes the whole frame.
  if (player && player->takeFocusLost(world->time().unscaledTime)) input.focusLost = true;
  if (input.focusLost && !o.record.empty())
    recorder.replay().focusLost.push_back(world->time().unscaledTime);
  if (input.focusLost && setup.onFocusLost) setup.onFocusLost(*world);
  if (input.back && !(setup.onBack && setup.onBack(*world))) return false;
  FrameHooks hooks;
  hooks.input = [this](World& w) { readInput(w); };
  if (trace || window)
    hooks.draw = [this](World& w) {
      // Drawn first, so the trace has the boxes this frame's texts were drawn in.
      if (window) {
        window->draw(w);
        window->present();
        if (!firstFrameShown) afterFirstFrame();
      }
      if (trace) trace->writeFrame(w);
    };
  world->frame(dt, hooks);
  if (!o.record.empty()) recorder.record(world->pointer().input(world->time().frameInput).events());
  return true;
}

int GameRun::Impl::finish() {
  int code = 0;
  if (setup.onRunEnd) World::guarded("run end", nullptr, [&] { setup.onRunEnd(*world); });
  if (!o.screenshot.empty() && window) {
    std::string error;
    if (!window->saveScreenshot(o.screenshot, error)) {
      printError(setup, error);
      code = 1;
    }
  }
  if (!o.record.empty()) {
    recorder.replay().screen = std::make_pair(world->screen().width, world->screen().height);
    try {
      recorder.replay().save(o.record);
    } catch (const std::runtime_error& e) {
      printError(setup, e.what());
      code = 1;
    }
  }
  if (stateHashes) {
    std::string error;
    if (!stateHashes->close(error)) {
      printError(setup, error);
      code = 1;
    }
  }
  if (trace) {
    std::string error;
    if (!trace->close(error)) {
      printError(setup, error);
      code = 1;
    }
  }
  printReport(*world, setup);
  // A test or a script must not take a run over empty or broken scenes, or one that lost its
  // progress, for a good one.
  if (o.headless && assets::errorCount() > assetErrorsBefore) code = 1;
  // The closing line's own count: a run that logged an error (a failed routine, a save it
  // could not read) is no clean run, and says so once.
  if (o.headless && code == 0 && log::errorCount() > 0) {
    const int n = log::errorCount();
    printError(setup, std::to_string(n) + (n == 1 ? " error" : " errors") + " logged, see above");
    code = 1;
  }
  if (o.headless && setup.failures && setup.failures(*world) > 0) code = 1;
  return code;
}

GameRun::GameRun(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
GameRun::~GameRun() = default;
bool GameRun::frame() {
  return impl_->frame();
}
int GameRun::finish() {
  return impl_->finish();
}
World& GameRun::world() {
  return *impl_->world;
}

void GameRun::waitForNextFrame() const {
  const World& w = *impl_->world;
  if (!impl_->window || w.time().targetFrameRate <= 0) return;
  std::this_thread::sleep_until(impl_->last +
                                std::chrono::duration<double>(1.0 / w.time().targetFrameRate));
}

namespace {

// A run ended from outside (Ctrl-C, a closed terminal, a kill) takes its half-written outputs
// with it, then ends as the signal would have ended it.
extern "C" void endOnSignal(int signal) {
  files::removeLiveTemporaries();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void removeTemporariesOnSignals() {
#ifndef __EMSCRIPTEN__
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, endOnSignal);
#endif
}

int reportFailure(const GameSetup& setup, const std::exception& e, int code) {
  printError(setup, e.what());
  return code;
}

}  // namespace

std::unique_ptr<GameRun> startGame(int argc, char** argv, const GameSetup& setup, int& exitCode) {
  exitCode = 0;
#ifdef SIGXFSZ
  // Past a file-size limit a write then fails with a message, instead of the signal ending the
  // run without its closing line.
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  removeTemporariesOnSignals();
  try {
    if (setup.appName.empty() || setup.screenWidth <= 0 || setup.screenHeight <= 0 ||
        setup.canvasWidth <= 0 || setup.canvasHeight <= 0)
      throw std::logic_error("the game gave no name, screen size or canvas size in its GameSetup");
    Options o = cli::parseArgs(argc, argv, setup);
    if (o.help) {
      cli::printHelp(setup);
      return nullptr;
    }
    if (o.version) {
      std::printf("%s %s\n", setup.appName.c_str(), setup.version.c_str());
      return nullptr;
    }
    auto impl = std::make_unique<GameRun::Impl>(std::move(o), setup);
    impl->setUp();
    return std::unique_ptr<GameRun>(new GameRun(std::move(impl)));
  } catch (const UsageError& e) {
    exitCode = reportFailure(setup, e, 2);
  } catch (const std::exception& e) {
    exitCode = reportFailure(setup, e, 1);
  }
  return nullptr;
}

int runGame(int argc, char** argv, const GameSetup& setup) {
  int code = 0;
  std::unique_ptr<GameRun> run = startGame(argc, argv, setup, code);
  if (!run) return code;
  try {
    while (run->frame()) run->waitForNextFrame();
    return run->finish();
  } catch (const std::exception& e) {
    return reportFailure(setup, e, 1);
  }
}

}  // namespace hh
