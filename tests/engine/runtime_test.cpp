#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/assets/loader.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "engine/render/presenter.h"
#include "engine/runtime/replay.h"
#include "engine/runtime/runtime.h"
#include "engine/runtime/trace.h"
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
  std::string endless = tempFile("endless.json", R"({"samples": [{"t": 1e308, "x": 0, "y": 0, "down": true}]})");
  std::string faraway = tempFile("faraway.json", R"({"samples": [{"t": 1, "x": 1e39, "y": 0, "down": true}]})");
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

TEST(RuntimeTest, GameOptionsAndStartUpHookRunBeforeTheFirstScene) {
  GameSetup s = emptyGame();
  std::vector<std::string> order;
  s.startupHook = [&](World&) { order.push_back("startup"); };
  s.options.push_back({"--level", "N", "level", [&](World&, const std::string& v) {
                         if (v == "0") throw std::invalid_argument("must be 1 or more");
                         order.push_back("level " + v);
                       }});
  s.report = [&](World&, ReportFields& f) { f.setInt("order", static_cast<long long>(order.size())); };
  Outcome ok = run({"--headless", "--frames", "1", "--level", "3"}, s);
  EXPECT_EQ(ok.code, 0);
  EXPECT_EQ(order, (std::vector<std::string>{"startup", "level 3"}));
  EXPECT_THAT(ok.out, HasSubstr("\"order\":2"));

  Outcome bad = run({"--headless", "--level", "0"}, s);
  EXPECT_EQ(bad.code, 2);
  EXPECT_THAT(bad.err, HasSubstr("--level: must be 1 or more"));
}

// Adds its trace fields, one of them a name the line itself uses.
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
  EXPECT_EQ(traceLine(world), R"({"frame":2,"t":0.5,"scene":"","buttons":[],"probe":20})");
  ASSERT_EQ(log::errorCount(), 1);
  EXPECT_THAT(log::lines().back().text, HasSubstr("addTraceFields of"));
  EXPECT_THAT(log::lines().back().text, HasSubstr("on 'Broken' failed: no state yet"));
  log::setEcho(true);
}

TEST(ReplayTest, PlayerTurnsSamplesIntoFrameEdges) {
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
  InputFrame in;
  auto step = [&](double t) {
    in.pressed = in.released = false;
    p.advance(t, in);
  };
  step(0.05);
  EXPECT_FALSE(in.held);
  step(0.13);  // both early samples: one press, the later position
  EXPECT_TRUE(in.pressed);
  EXPECT_TRUE(in.held);
  EXPECT_EQ(in.position, (Vec2{30, 40}));
  step(0.2);
  EXPECT_FALSE(in.pressed);
  step(0.55);  // release, then a whole tap inside one frame
  EXPECT_TRUE(in.pressed);
  EXPECT_TRUE(in.released);
  EXPECT_FALSE(in.held);
  EXPECT_TRUE(p.finished());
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
