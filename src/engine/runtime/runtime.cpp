// The program around the world. In this file:
//   Options, parseArgs, printHelp   the command line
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
#include "engine/runtime/replay.h"
#include "engine/runtime/trace.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace hh {
namespace {

constexpr float kHeadlessDelta = 1.0f / 60.0f;
// How long a headless run may go on past its replay's last sample or focus loss.
constexpr double kAfterReplaySeconds = 10;

// Set while the program's statics start, before main: the start-up figure's zero.
const std::chrono::steady_clock::time_point kProgramStart = std::chrono::steady_clock::now();

struct Options {
  std::string scene;
  bool headless = false;
  bool fixedDelta = false;
  std::optional<long long> frames;
  std::string replay, record, screenshot, trace, stateHashes, dataDir, assets;
  std::optional<uint64_t> seed;
  std::optional<std::pair<int, int>> screen;
  std::optional<Insets> insets;
  bool help = false;
  bool version = false;
  std::vector<std::pair<const GameSetup::Option*, std::string>> gameOptions;
};

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

long long parseCount(const std::string& opt, const std::string& v) {
  long long n = 0;
  auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  if (ec != std::errc() || p != v.data() + v.size() || n < 0)
    throw UsageError(opt + " expects a whole number of 0 or more, got '" + v + "'");
  return n;
}

std::pair<int, int> parseSize(const std::string& opt, const std::string& v) {
  auto x = v.find('x');
  if (x == std::string::npos) throw UsageError(opt + " expects WIDTHxHEIGHT, got '" + v + "'");
  long long w = parseCount(opt, v.substr(0, x)), h = parseCount(opt, v.substr(x + 1));
  const std::string most = std::to_string(kMaxScreenSide);
  if (w <= 0 || h <= 0 || w > kMaxScreenSide || h > kMaxScreenSide)
    throw UsageError(opt + " expects a size from 1x1 to " + most + "x" + most + ", got '" + v +
                     "'");
  return {static_cast<int>(w), static_cast<int>(h)};
}

Insets parseInsets(const std::string& opt, const std::string& v) {
  long long n[4];
  size_t at = 0;
  for (int i = 0; i < 4; ++i) {
    size_t end = i < 3 ? v.find(',', at) : v.size();
    if (end == std::string::npos)
      throw UsageError(opt + " expects LEFT,TOP,RIGHT,BOTTOM in pixels, got '" + v + "'");
    n[i] = parseCount(opt, v.substr(at, end - at));
    if (n[i] > kMaxScreenSide)
      throw UsageError(opt + " expects insets of at most " + std::to_string(kMaxScreenSide) +
                       " pixels");
    at = end + 1;
  }
  return {static_cast<float>(n[0]), static_cast<float>(n[1]), static_cast<float>(n[2]),
          static_cast<float>(n[3])};
}

// The safe area must keep at least this share of the screen's width and of its height: the heart,
// the badges, the pause button and the panels are laid out in it.
constexpr double kLeastSafeShare = 0.5;

void checkInsetsLeaveRoom(const Insets& i, std::pair<int, int> screen) {
  const double width = screen.first - i.left - i.right, height = screen.second - i.top - i.bottom;
  if (width < kLeastSafeShare * screen.first || height < kLeastSafeShare * screen.second)
    throw UsageError("--insets leave " + std::to_string(static_cast<long long>(width)) + "x" +
                     std::to_string(static_cast<long long>(height)) + " pixels of the " +
                     std::to_string(screen.first) + "x" + std::to_string(screen.second) +
                     " screen; the safe area needs at least half its width and half its height");
}

// A text from the command line as it may be shown on a terminal: no control characters.
std::string printable(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// An output given as the replay, or as another output, would be destroyed before it is read.
void checkOutputsApart(const Options& o) {
  const std::pair<const char*, const std::string*> named[] = {{"--replay", &o.replay},
                                                              {"--record", &o.record},
                                                              {"--screenshot", &o.screenshot},
                                                              {"--trace", &o.trace},
                                                              {"--state-hashes", &o.stateHashes}};
  for (size_t out = 1; out < std::size(named); ++out)
    for (size_t other = 0; other < out; ++other)
      if (!named[out].second->empty() && !named[other].second->empty() &&
          files::sameFile(*named[out].second, *named[other].second))
        throw UsageError(std::string(named[out].first) + " " + *named[out].second +
                         " is the file of " + named[other].first + "; give it a file of its own");
}

// Refused before the first frame: a run must not play to its end and then find it cannot write.
void checkOutputTargets(const Options& o) {
  for (const std::string* out : {&o.record, &o.screenshot}) {
    if (out->empty()) continue;
    try {
      files::outputTarget(*out);
    } catch (const files::FileError& e) {
      throw std::runtime_error(std::string("cannot write ") +
                               (out == &o.record ? "replay file: " : "screenshot: ") + e.what());
    }
  }
}

Options parseArgs(int argc, char** argv, const GameSetup& setup) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw UsageError(a + " needs a value");
      return argv[++i];
    };
    // A script's unset variable must not fall back to the player's own saves or files.
    auto nonEmpty = [&]() -> std::string {
      std::string v = value();
      if (v.empty()) throw UsageError(a + " needs a value, got an empty text");
      return v;
    };
    if (a == "--help" || a == "-h")
      o.help = true;
    else if (a == "--version")
      o.version = true;
    else if (a == "--headless")
      o.headless = true;
    else if (a == "--fixed-delta")
      o.fixedDelta = true;
    else if (a == "--scene")
      o.scene = nonEmpty();
    else if (a == "--frames")
      o.frames = parseCount(a, value());
    else if (a == "--replay")
      o.replay = nonEmpty();
    else if (a == "--record")
      o.record = nonEmpty();
    else if (a == "--screenshot")
      o.screenshot = nonEmpty();
    else if (a == "--trace")
      o.trace = nonEmpty();
    else if (a == "--state-hashes")
      o.stateHashes = nonEmpty();
    else if (a == "--data-dir")
      o.dataDir = nonEmpty();
    else if (a == "--assets")
      o.assets = nonEmpty();
    else if (a == "--seed")
      o.seed = static_cast<uint64_t>(parseCount(a, value()));
    else if (a == "--screen")
      o.screen = parseSize(a, value());
    else if (a == "--insets")
      o.insets = parseInsets(a, value());
    else {
      const GameSetup::Option* match = nullptr;
      for (const auto& g : setup.options)
        if (g.name == a) match = &g;
      if (!match) throw UsageError("unknown option '" + a + "' (see --help)");
      o.gameOptions.emplace_back(match, value());
    }
  }
  if (!o.scene.empty()) {
    bool known = false;
    for (const auto& s : setup.buildList) known = known || s == o.scene;
    if (!known) {
      std::string all;
      for (const auto& s : setup.buildList) all += (all.empty() ? "" : ", ") + s;
      throw UsageError("no scene named '" + o.scene + "' (scenes: " + all + ")");
    }
  }
  if (o.headless && !o.screenshot.empty())
    throw UsageError(
        "--screenshot needs a window: drop --headless (use SDL_VIDEODRIVER=offscreen)");
  checkOutputsApart(o);
  return o;
}

void printHelp(const GameSetup& setup) {
  std::printf(
      "usage: %s [options]\n"
      "  --scene NAME       start in this scene (",
      setup.appName.c_str());
  for (size_t i = 0; i < setup.buildList.size(); ++i)
    std::printf("%s%s", i ? ", " : "", setup.buildList[i].c_str());
  std::printf(
      ")\n"
      "  --headless         no window, no drawing, 1/60 s per frame, as fast as it goes\n"
      "  --frames N         stop after N frames\n"
      "  --replay FILE      pointer input from a replay file\n"
      "  --record FILE      write the pointer input of this run as a replay file\n"
      "  --screenshot FILE  write a PNG of the last drawn frame\n"
      "  --trace FILE       write one JSON line per frame: time, scene, buttons, scene state\n"
      "  --state-hashes FILE  write the simulation's state hash after every physics step\n"
      "  --screen WxH       screen size in pixels (default %dx%d)\n"
      "  --insets L,T,R,B   the screen's safe-area insets in pixels (as a notch would hide)\n"
      "  --fixed-delta      in a window too, 1/60 s per frame whatever the clock says\n"
      "  --data-dir DIR     the app's files directory (saves)\n"
      "  --assets DIR       the asset folder\n"
      "  --seed N           seed of the random numbers\n",
      setup.screenWidth, setup.screenHeight);
  for (const auto& g : setup.options)
    std::printf("  %s %-*s%s\n", g.name.c_str(), static_cast<int>(18 - g.name.size()),
                g.valueName.c_str(), g.help.c_str());
  std::printf("  --version          the version of the game\n");
  std::printf("  --help             this text\n");
}

// One line on stderr, after the game's name.
// Messages name what the command line gave, which may hold anything.
void printError(const GameSetup& setup, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", setup.appName.c_str(), printable(message).c_str());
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

// A window whose scene could not be built says so, rather than showing an empty screen.
void showLoadFailure(World& world, const std::string& message) {
  SceneObject& o = world.createObject("~LoadFailure");
  o.addComponent<Canvas>().sortingOrder = 120;
  CanvasScaler& scaler = o.addComponent<CanvasScaler>();
  scaler.referenceResolution = {1080, 1920};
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
  checkOutputTargets(o);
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

  if (o.insets) checkInsetsLeaveRoom(*o.insets, screen);

  registerRenderComponents();
  registerUiComponents();
  registerPhysicsComponents();
  if (setup.registerComponents) setup.registerComponents();
  world = std::make_unique<World>();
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
  world->scenes().builder = [headless = o.headless](World& w, const std::string& name) {
    const std::string error = assets::buildScene(w, name);
    if (!error.empty() && !headless) showLoadFailure(w, error);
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
  world->loadSceneNow(o.scene.empty() ? setup.buildList.at(0) : o.scene);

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
      if (trace) trace->writeFrame(w);
      if (window) {
        window->draw(w);
        window->present();
        if (!firstFrameShown) afterFirstFrame();
      }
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
    if (setup.appName.empty() || setup.screenWidth <= 0 || setup.screenHeight <= 0)
      throw std::logic_error("the game gave no name or no screen size in its GameSetup");
    Options o = parseArgs(argc, argv, setup);
    if (o.help) {
      printHelp(setup);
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
