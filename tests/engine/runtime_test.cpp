// The runtime: command lines and headless runs, the frame trace, replays. In this file:
//   run, emptyGame, tempFile            runGame on assets of empty scenes, its output captured
//   RuntimeTest                         the closing line, bad command lines, the state hashes,
//                                       a game's options
//   TraceProbe, BrokenTrace, TraceTest  components' trace fields; a failing one is logged
//   playFrame, describe                 a replay played frame by frame; events as text
//   ReplayTest                          samples become events timed within their frame and
//                                       step, through a pause too; recording; saving
#include "engine/runtime/runtime.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/assets/loader.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "engine/render/presenter.h"
#include "engine/runtime/replay.h"
#include "engine/runtime/trace.h"
#include "engine/ui/ui.h"
#include "support/pointer_feed.h"
#include "support/temp_dir.h"

namespace hh {
namespace {

using ::testing::HasSubstr;

struct Outcome {
  int code;
  std::string out, err;
};

// This process's files, removed as it ends.
const handhold::test::TempDir& files() {
  static const handhold::test::TempDir dir("runtime");
  return dir;
}

// An asset folder whose scenes are all empty files: a scene without a file is an asset error.
std::string emptySceneAssets() {
  auto dir = files() / "assets";
  std::filesystem::create_directories(dir / "scenes");
  for (const char* name : {"Title", "Play"})
    std::ofstream(dir / "scenes" / (std::string(name) + ".json")) << R"({"objects": []})";
  return dir.string();
}

Outcome run(std::vector<std::string> args, const GameSetup& setup) {
  const std::string savedRoot = assets::root();
  args.insert(args.begin(), {"handhold", "--assets", emptySceneAssets()});
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  log::clear();
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  int code = runGame(static_cast<int>(argv.size()), argv.data(), setup);
  assets::setRoot(savedRoot);
  return {code, ::testing::internal::GetCapturedStdout(), ::testing::internal::GetCapturedStderr()};
}

GameSetup emptyGame() {
  GameSetup s;
  s.appName = "handhold";
  s.screenWidth = 540;
  s.screenHeight = 1080;
  s.canvasWidth = 1080;
  s.canvasHeight = 1920;
  s.buildList = {"Title", "Play"};
  return s;
}

std::string tempFile(const std::string& name, const std::string& text) {
  auto p = files() / name;
  std::ofstream(p) << text;
  return p.string();
}

TEST(RuntimeTest, HeadlessRunPrintsOneJsonLine) {
  Outcome o = run({"--headless", "--frames", "5", "--scene", "Play"}, emptyGame());
  EXPECT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(o.out, "{\"scene\":\"Play\",\"frames\":5,\"errors\":0}\n");
}

TEST(RuntimeTest, BadCommandLinesEndWithOneLineAndNonZero) {
  std::string badReplay = tempFile("bad.json", R"({"samples": [{"t": 1, "x": 0}]})");
  std::string endless =
      tempFile("endless.json", R"({"samples": [{"t": 1e308, "x": 0, "y": 0, "down": true}]})");
  std::string faraway =
      tempFile("faraway.json", R"({"samples": [{"t": 1, "x": 1e39, "y": 0, "down": true}]})");
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* message;
  } cases[] = {
      {{"--headless", "--scene", "Nowhere"}, 2, "no scene named 'Nowhere' (scenes: Title, Play)"},
      {{"--headless", "--frames", "-3"}, 2, "--frames expects a whole number"},
      {{"--headless", "--frames", "ten"}, 2, "--frames expects a whole number"},
      {{"--headless", "--frames"}, 2, "--frames needs a value"},
      {{"--bogus"}, 2, "unknown option '--bogus'"},
      {{"--headless", "--screen", "0x5"}, 2, "--screen expects a size"},
      {{"--headless", "--replay", "/no/such/replay.json"}, 1, "cannot open replay file"},
      {{"--headless", "--replay", badReplay}, 1, "samples[0].y: expected a number"},
      {{"--headless", "--replay", endless}, 1, "samples[0].t: more than a day into the replay"},
      {{"--headless", "--replay", faraway}, 1, "samples[0]: position far off any screen"},
      {{"--headless", "--screenshot", "x.png"}, 2, "--screenshot needs a window"},
  };
  for (const auto& c : cases) {
    Outcome o = run(c.args, emptyGame());
    EXPECT_EQ(o.code, c.code) << c.message;
    EXPECT_THAT(o.err, HasSubstr(c.message));
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_EQ(o.out, "") << c.message;
  }
}

// --state-hashes: one line per physics step, numbered from 1, the hash in 16 hex digits; ten
// frames of 1/60 s hold eight steps of 0.02 s. A file it cannot write ends the run before its
// first frame, and so does the file of another output.
TEST(RuntimeTest, StateHashesComeOneLinePerPhysicsStep) {
  const std::string path = (files() / "hashes.txt").string();
  Outcome o =
      run({"--headless", "--frames", "10", "--scene", "Play", "--state-hashes", path}, emptyGame());
  ASSERT_EQ(o.code, 0) << o.err;
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 8u);
  for (size_t i = 0; i < lines.size(); ++i)
    EXPECT_THAT(lines[i], ::testing::MatchesRegex(std::to_string(i + 1) + " [0-9a-f]{16}"));

  Outcome nowhere =
      run({"--headless", "--state-hashes", "/no/such/folder/hashes.txt"}, emptyGame());
  EXPECT_EQ(nowhere.code, 1);
  EXPECT_THAT(nowhere.err, HasSubstr("cannot write state hashes"));
  EXPECT_EQ(nowhere.out, "");
  Outcome same = run({"--headless", "--trace", path, "--state-hashes", path}, emptyGame());
  EXPECT_EQ(same.code, 2);
  EXPECT_THAT(same.err, HasSubstr("--state-hashes " + path + " is the file of --trace"));
}

TEST(RuntimeTest, GameOptionsAndStartUpHookRunBeforeTheFirstScene) {
  GameSetup s = emptyGame();
  std::vector<std::string> order;
  s.startupHook = [&](World&) { order.push_back("startup"); };
  s.options.push_back({"--level", "N", "level", [&](World&, const std::string& v) {
                         if (v == "0") throw std::invalid_argument("must be 1 or more");
                         order.push_back("level " + v);
                       }});
  s.report = [&](World&, ReportFields& f) {
    f.setInt("order", static_cast<long long>(order.size()));
  };
  Outcome ok = run({"--headless", "--frames", "1", "--level", "3"}, s);
  EXPECT_EQ(ok.code, 0);
  EXPECT_EQ(order, (std::vector<std::string>{"startup", "level 3"}));
  EXPECT_THAT(ok.out, HasSubstr("\"order\":2"));

  Outcome bad = run({"--headless", "--level", "0"}, s);
  EXPECT_EQ(bad.code, 2);
  EXPECT_THAT(bad.err, HasSubstr("--level: must be 1 or more"));
}

// Adds its trace fields, one of them a name the line itself uses.
// A scene that cannot be built says why in a window, laid out in the game's canvas units (no
// size of the engine's own); a headless run shows nothing and exits 1.
TEST(RuntimeTest, ALoadFailureShowsInTheGamesCanvasUnitsInAWindowOnly) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  try {
    createWindowPresenter({64, 64, "probe"});
  } catch (const std::exception& e) {
    GTEST_SKIP() << "no window can be made here: " << e.what();
  }
  const auto dir = files() / "broken-assets";
  std::filesystem::create_directories(dir / "scenes");
  std::ofstream(dir / "scenes" / "Broken.json") << "{ not json";
  GameSetup s = emptyGame();
  s.canvasWidth = 720;
  s.canvasHeight = 1280;
  s.buildList = {"Broken"};
  const std::string savedRoot = assets::root();
  log::setEcho(false);
  for (bool headless : {false, true}) {
    SCOPED_TRACE(headless ? "headless" : "window");
    std::vector<std::string> args = {"handhold", "--assets", dir.string(), "--frames", "1"};
    if (headless) args.push_back("--headless");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    int code = -1;
    std::unique_ptr<GameRun> game = startGame(static_cast<int>(argv.size()), argv.data(), s, code);
    ASSERT_TRUE(game) << code;
    SceneObject* shown = game->world().findObject("~LoadFailure");
    ASSERT_EQ(shown != nullptr, !headless);
    if (shown) {
      EXPECT_EQ(shown->getComponent<CanvasScaler>()->referenceResolution, (Vec2{720, 1280}));
      auto words = shown->getComponentsInChildren<Text>();
      ASSERT_EQ(words.size(), 1u);
      EXPECT_THAT(words.front()->text(), HasSubstr("Broken"));
    }
    game->frame();
    ::testing::internal::CaptureStdout();  // the closing line
    EXPECT_EQ(game->finish(), headless ? 1 : 0);
    ::testing::internal::GetCapturedStdout();
  }
  log::setEcho(true);
  assets::setRoot(savedRoot);
}

class TraceProbe : public Component {
 public:
  void addTraceFields(ReportFields& f) const override {
    f.setInt("probe", world().time().frameCount * 10);
    f.setString("scene", "not mine to set");
  }
};
class BrokenTrace : public Component {
 public:
  void addTraceFields(ReportFields&) const override { throw std::runtime_error("no state yet"); }
};

TEST(TraceTest, ComponentsAddFieldsAfterTheLinesOwnAndAFailingOneIsLogged) {
  log::setEcho(false);
  log::clear();
  World world;
  world.createObject("Probe").addComponent<TraceProbe>();
  world.createObject("Broken").addComponent<BrokenTrace>();
  world.frame(0.25f);
  world.frame(0.25f);
  EXPECT_EQ(traceLine(world),
            R"({"frame":2,"t":0.5,"scene":"","buttons":[],"texts":[],"probe":20})");
  ASSERT_EQ(log::errorCount(), 1);
  EXPECT_THAT(log::lines().back().text, HasSubstr("addTraceFields of"));
  EXPECT_THAT(log::lines().back().text, HasSubstr("on 'Broken' failed: no state yet"));
  log::setEcho(true);
}

// Plays a replay into a world frame by frame, as the runtime does.
void playFrame(World& world, ReplayPlayer& player, float delta) {
  FrameHooks hooks;
  hooks.input = [&](World& w) {
    player.advance(w.time().unscaledTime - w.time().unscaledDeltaTime, w.time().unscaledDeltaTime,
                   w.pointer());
  };
  world.frame(delta, hooks);
}

std::string describe(std::span<const PointerEvent> events) {
  static const char* const names[] = {"down", "move", "up", "cancel"};
  std::string out;
  char buf[64];
  for (const PointerEvent& e : events) {
    std::snprintf(buf, sizeof buf, "%s%s(%g,%g)@%.3f", out.empty() ? "" : " ",
                  names[static_cast<int>(e.kind)], e.position.x, e.position.y, e.time);
    out += buf;
  }
  return out;
}

TEST(ReplayTest, PlayerTurnsSamplesIntoEventsAtTheirOwnTimes) {
  Replay r = Replay::parse(R"({"screen": [720, 1440], "samples": [
      {"t": 0.10, "x": 10, "y": 20, "down": true},
      {"t": 0.12, "x": 30, "y": 40, "down": true},
      {"t": 0.50, "x": 30, "y": 40, "down": false},
      {"t": 0.51, "x": 50, "y": 60, "down": true},
      {"t": 0.52, "x": 50, "y": 60, "down": false}]})",
                           "r.json");
  ASSERT_TRUE(r.screen);
  EXPECT_EQ(r.screen->first, 720);
  ReplayPlayer p(r);
  World world;
  playFrame(world, p, 0.05f);
  EXPECT_EQ(describe(test::frameInput(world).events()), "");
  playFrame(world, p, 0.08f);  // 0.05 to 0.13 s: the press and a move, each at its own time
  EXPECT_EQ(describe(test::frameInput(world).events()), "down(10,20)@0.100 move(30,40)@0.120");
  EXPECT_TRUE(test::frameInput(world).held());
  playFrame(world, p, 0.07f);
  EXPECT_EQ(describe(test::frameInput(world).events()), "");
  playFrame(world, p, 0.35f);  // 0.2 to 0.55 s: a release, then a whole tap
  EXPECT_EQ(describe(test::frameInput(world).events()),
            "up(30,40)@0.500 down(50,60)@0.510 up(50,60)@0.520");
  EXPECT_FALSE(test::frameInput(world).held());
  EXPECT_TRUE(p.finished());
}

// Where each physics step and each frame first sees a replay's press.
struct PressWatch : Component {
  long long step = 0, frame = 0;
  Vec2 downAt{};
  void onPhysicsStep() override {
    if (test::stepInput(world()).wentDown() && !step) {
      step = world().time().physicsStepCount + 1;
      downAt = test::stepInput(world()).downPosition();
    }
  }
  void onUpdate() override {
    if (test::frameInput(world()).wentDown() && !frame) frame = world().time().frameCount;
  }
};

TEST(ReplayTest, APressIsSeenByTheFirstStepAtOrAfterItsTime) {
  // Steps end at 0.02, 0.04, 0.06 s; 1/60 s frames end at 0.0167, 0.0333, 0.05 s.
  struct Case {
    float delta;
    double t;
    long long step, frame;
  } cases[] = {
      {1.0f / 60, 0.0399, 2, 3},
      {1.0f / 60, 0.0401, 3, 3},  // either side of the second step
      {1.0f / 60, 0.0333, 2, 2},
      {1.0f / 60, 0.0334, 2, 3},  // either side of the second frame's end
      {0.1f, 0.0399, 2, 1},
      {0.1f, 0.0401, 3, 1},  // five steps in one frame
      {0.1f, 0.0, 1, 1},
      {0.02f, 0.0201, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "delta " << c.delta << ", press at " << c.t);
    Replay r;
    r.samples = {{c.t, {10, 20}, true}, {c.t + 0.1, {90, 80}, true}};
    ReplayPlayer p(r);
    World world;
    auto& watch = world.createObject().addComponent<PressWatch>();
    for (int i = 0; i < 20; ++i) playFrame(world, p, c.delta);
    EXPECT_EQ(watch.step, c.step);
    EXPECT_EQ(watch.frame, c.frame);
    EXPECT_EQ(watch.downAt, (Vec2{10, 20}));
  }
}

// Inside one long frame each step sees the finger where it was at its own time.
struct PositionLog : Component {
  std::vector<std::string> seen;
  void onPhysicsStep() override {
    const PointerInput p = test::stepInput(world());
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s%s(%g,%g)", p.wentDown() ? "D" : "", p.wentUp() ? "U" : "",
                  p.position().x, p.position().y);
    seen.push_back(buf);
  }
};

TEST(ReplayTest, EachStepOfALongFrameSeesTheFingerAtItsOwnTime) {
  Replay r;
  r.samples = {{0.005, {10, 10}, true},  {0.015, {20, 20}, true}, {0.035, {40, 40}, true},
               {0.061, {60, 60}, false}, {0.062, {60, 60}, true}, {0.063, {60, 60}, false},
               {0.064, {70, 70}, true},  {0.065, {70, 70}, false}};
  ReplayPlayer p(r);
  World world;
  auto& log = world.createObject().addComponent<PositionLog>();
  playFrame(world, p, 0.1f);  // five steps
  // The step at 0.08 s takes the release and the first tap; the second tap's press waits for
  // the next step, so no press is lost or merged.
  EXPECT_EQ(log.seen,
            (std::vector<std::string>{"D(20,20)", "(40,40)", "(40,40)", "DU(60,60)", "DU(70,70)"}));
  // Outside the steps the frame shows all of it.
  EXPECT_EQ(test::frameInput(world).events().size(), 8u);
  EXPECT_EQ(test::frameInput(world).downPosition(), (Vec2{10, 10}));
  EXPECT_FALSE(test::frameInput(world).held());
}

// A paused game (time scale 0) runs no steps while the finger keeps moving: the events wait in a
// bounded queue, and the first step after the pause sees where the finger is now.
TEST(ReplayTest, EventsWaitingThroughAPauseAreBoundedAndEndWhereTheFingerIs) {
  World world;
  auto& log = world.createObject().addComponent<PositionLog>();
  world.time().timeScale = 0;
  for (int f = 0; f < 30; ++f) {
    FrameHooks hooks;
    hooks.input = [&](World& w) {
      for (int i = 0; i < 100; ++i)
        w.pointer().addSample({static_cast<float>(f), static_cast<float>(i)}, i % 2 == 0);
    };
    world.frame(1.0f / 60, hooks);
  }
  EXPECT_TRUE(log.seen.empty());
  world.time().timeScale = 1;
  for (int i = 0; i < 600; ++i) world.frame(0.02f);
  // 3000 taps' events, the newest 1024 kept: 512 taps, one a step, from frame 19's 38th on.
  ASSERT_EQ(log.seen.size(), 600u);
  EXPECT_EQ(log.seen[0], "DU(19,77)");
  EXPECT_EQ(log.seen[511], "DU(29,99)") << "the last tap, where the finger was last";
  EXPECT_EQ(log.seen[512], "(29,99)");
}

TEST(ReplayTest, RecordingAReplayedRunWritesTheSameTimedSamples) {
  // Off the 1/60 s frame grid, with a tap inside one frame and a hover after it.
  const std::string in = tempFile("record-in.json", R"({"samples": [
      {"t": 0.0, "x": 5, "y": 5, "down": false},
      {"t": 0.1234, "x": 10, "y": 20, "down": true},
      {"t": 0.1301, "x": 15, "y": 25, "down": true},
      {"t": 0.2999, "x": 15, "y": 25, "down": false},
      {"t": 0.3001, "x": 40, "y": 50, "down": true},
      {"t": 0.3002, "x": 40, "y": 50, "down": false},
      {"t": 0.41, "x": 60, "y": 70, "down": false}]})");
  const std::string out = tempFile("record-out.json", "");
  Outcome o = run({"--headless", "--frames", "40", "--replay", in, "--record", out}, emptyGame());
  ASSERT_EQ(o.code, 0) << o.err;
  const Replay back = Replay::load(out);
  const Replay want = Replay::load(in);
  ASSERT_EQ(back.samples.size(), want.samples.size());
  for (size_t i = 0; i < want.samples.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(back.samples[i].t, want.samples[i].t, 1e-4);
    EXPECT_EQ(back.samples[i].position, want.samples[i].position);
    EXPECT_EQ(back.samples[i].down, want.samples[i].down);
  }
}

TEST(ReplayTest, SavedReplaysReadBack) {
  Replay r;
  r.screen = std::make_pair(540, 1080);
  r.samples = {{0.25, {1.5f, 2}, true}, {1.0, {3, 4}, false}};
  std::string f = tempFile("save.json", "");
  r.save(f);
  Replay back = Replay::load(f);
  ASSERT_EQ(back.samples.size(), 2u);
  EXPECT_EQ(back.samples[0].t, 0.25);
  EXPECT_EQ(back.samples[0].position, (Vec2{1.5f, 2}));
  EXPECT_TRUE(back.samples[0].down);
  EXPECT_EQ(back.duration(), 1.0);
}

}  // namespace
}  // namespace hh

namespace hh {
namespace {

// An event's time is held within its frame and not before the event ahead of it, whatever the
// source wrote: just before the one ahead it is moved up to it, just after it keeps its own;
// past the frame's end it is held at the end.
TEST(PointerOrder, AnEventsTimeIsHeldAfterTheOneBeforeAndInsideItsFrame) {
  struct Case {
    double written, kept;
  };
  const Case cases[] = {
      {0.0249, 0.025},   // before the press ahead of it
      {0.0251, 0.0251},  // after it
      {0.0399, 0.0399},  // inside the frame
      {0.0401, 0.04},    // past its end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    World world;
    world.pointer().add({PointerEvent::Kind::Down, {10, 10}, 0.025});
    world.pointer().add({PointerEvent::Kind::Move, {20, 20}, c.written});
    world.frame(0.04f);
    const auto events = test::frameInput(world).events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_NEAR(events[0].time, 0.025, 1e-9);
    EXPECT_NEAR(events[1].time, c.kept, 1e-7) << "0.04 is a float's frame length";
  }
}

}  // namespace
}  // namespace hh

namespace hh {
namespace {

// A reader names the time it asks about, so the answer does not hang on when in the frame it
// asks. A window is (after, upTo]: an event at its start belongs to the window before.
TEST(PointerOrder, AReaderAsksForATimeItNames) {
  World world;
  world.pointer().add({PointerEvent::Kind::Down, {10, 10}, 0.03});
  world.pointer().add({PointerEvent::Kind::Up, {12, 10}, 0.05});
  world.frame(0.06f);
  struct Case {
    double at;
    bool held;
  };
  for (Case c : {Case{0.0299, false}, Case{0.0301, true}, Case{0.0499, true}, Case{0.0501, false}})
    EXPECT_EQ(world.pointer().stateAt(c.at).held, c.held) << c.at;
  struct Window {
    double after, upTo;
    size_t events;
    bool wentDown;
  };
  for (Window w : {Window{0.0299, 0.03, 1, true}, Window{0.03, 0.0499, 0, false},
                   Window{0.03, 0.05, 1, false}, Window{0.0, 0.06, 2, true}}) {
    const PointerInput in = world.pointer().input({w.after, w.upTo});
    EXPECT_EQ(in.events().size(), w.events) << w.after << " to " << w.upTo;
    EXPECT_EQ(in.wentDown(), w.wentDown) << w.after << " to " << w.upTo;
  }
}

}  // namespace
}  // namespace hh
