// The jump mode's replays under assets/replays are flings and taps written from a plan (where the
// finger goes down, where it lets go, how fast). These tests check that each stored file is what
// its plan gives (set HANDHOLD_UPDATE_REPLAYS=1 to rewrite them), then play it through the real
// binary, headless, with --seed 1, and read the closing line and the frame trace. In this file:
//   Fling .. ReplayCase, addFling .. build   a plan, a case, and the replay a plan gives
//   hasButton .. climbsToTheTopRock          what some cases' frame traces must show
//   kTryAgain, cases                         catch, fall, fall and retry, timid hop, aimed
//                                            catch, the climb to the top
//   center, runHeadless, JumpReplays         the stored file is its plan's; the binary plays it
#include "engine/runtime/replay.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "support/replay_files.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace handhold::test {
namespace {

namespace fs = std::filesystem;

struct Fling {
  hh::Vec2 from, to;  // screen pixels, bottom-left origin
  int moveFrames = 12;
  int holdFrames = 6;   // still, at `to`, before letting go
  double settle = 1.0;  // seconds of nothing before the press, so the climber hangs still
  double after = 4.0;   // seconds of nothing recorded after the release
};

// A tap after the flings, `wait` seconds after the previous step ends.
struct Tap {
  hh::Vec2 at;
  double wait = 0.5;
};

struct Plan {
  std::vector<Fling> flings;
  std::vector<Tap> taps;
  double after = 4.0;  // seconds of nothing recorded after the last step
};

struct Center {
  float x = 0, y = 0, z = 0;
};

using Trace = std::vector<nlohmann::json>;

struct ReplayCase {
  std::string file;
  Plan plan;
  std::string climber;  // in the closing line
  std::string camera;   // in the closing line
  std::function<void(const Center& start, const Center& end)> check;
  // What the frame trace must show, beyond the climber's centre on screen in every frame.
  std::function<void(const Trace& trace)> traceCheck = [](const Trace&) {};
};

void PrintTo(const ReplayCase& c, std::ostream* os) {
  *os << c.file;
}

// Samples sit half a frame into each 1/60 s frame, so no frame boundary falls on one.
constexpr double kFrame = 1.0 / 60;

double addFling(hh::Replay& r, double t, const Fling& f) {
  t += f.settle + kFrame / 2;
  for (int i = 0; i <= f.moveFrames; ++i, t += kFrame) {
    const float a = static_cast<float>(i) / static_cast<float>(f.moveFrames);
    r.samples.push_back({t, f.from + (f.to - f.from) * a, true});
  }
  t += f.holdFrames * kFrame;
  r.samples.push_back({t, f.to, false});
  return t;
}

double addTap(hh::Replay& r, double t, const Tap& tap) {
  t += tap.wait;
  r.samples.push_back({t, tap.at, true});
  t += 3 * kFrame;
  r.samples.push_back({t, tap.at, false});
  return t;
}

hh::Replay build(const Plan& p) {
  hh::Replay r;
  r.screen = std::make_pair(540, 1080);
  r.samples.push_back({0, p.flings.front().from, false});
  double t = 0;
  for (const Fling& f : p.flings) t = addFling(r, t, f);
  for (const Tap& tap : p.taps) t = addTap(r, t, tap);
  r.samples.push_back({t + p.after, r.samples.back().position, false});
  return r;
}

bool hasButton(const nlohmann::json& frame, const std::string& label) {
  for (const auto& b : frame["buttons"])
    if (b["label"] == label) return true;
  return false;
}

// The "Try again" button shows in the last frame, and not before the climber stopped moving.
void triesAgainAtTheEnd(const Trace& trace) {
  ASSERT_FALSE(trace.empty());
  EXPECT_TRUE(hasButton(trace.back(), "Try again"));
  EXPECT_FALSE(hasButton(trace.front(), "Try again")) << "no way out is offered before a fall";
}

// The last dots before the release cross the rock nearest above the start rock, and that rock is
// the one the climber ends up holding.
void previewCatchesTheNextRock(const Trace& trace) {
  ASSERT_FALSE(trace.empty());
  const auto& rocks = trace.front()["rocks"];
  hh::Vec2 start{}, next{}, size{};
  std::string nextName;
  for (const auto& r : rocks)
    if (r["name"] == "Rock0") start = {r["world"][0], r["world"][1]};
  float best = 1e9f;
  for (const auto& r : rocks) {
    const hh::Vec2 p{r["world"][0], r["world"][1]};
    const float d = std::hypot(p.x - start.x, p.y - start.y);
    if (p.y > start.y + 0.5f && d < best)
      best = d, next = p, nextName = r["name"], size = {r["size"][0], r["size"][1]};
  }
  ASSERT_FALSE(nextName.empty());
  nlohmann::json dots;
  hh::Vec2 from{};
  for (const auto& f : trace)
    if (!f["preview"].empty()) dots = f["preview"], from = {f["center"][0], f["center"][1]};
  ASSERT_FALSE(dots.empty()) << "the preview showed";
  // Some stretch between two dots passes through the rock's box (taken level: the tilt of a rock
  // is a few degrees).
  bool crosses = false;
  hh::Vec2 a = from;
  for (const auto& d : dots) {
    const hh::Vec2 b{d[0], d[1]};
    for (int k = 0; k <= 10; ++k) {
      const hh::Vec2 p = a + (b - a) * (k / 10.0f);
      crosses =
          crosses || (std::abs(p.x - next.x) < size.x / 2 && std::abs(p.y - next.y) < size.y / 2);
    }
    a = b;
  }
  EXPECT_TRUE(crosses) << "the dots cross " << nextName;
  EXPECT_EQ(trace.back()["rock"], nextName);
}

// A climb of many flings: every catch is on a rock, the climber never dies on the way, and it ends
// hanging from the highest rock of the scene.
void climbsToTheTopRock(const Trace& trace) {
  ASSERT_FALSE(trace.empty());
  std::string top;
  float topY = -1e9f;
  for (const auto& r : trace.front()["rocks"])
    if (r["world"][1].get<float>() > topY) topY = r["world"][1], top = r["name"];
  ASSERT_FALSE(top.empty());
  int catches = 0;
  std::string was = trace.front()["climber"];
  for (const auto& f : trace) {
    ASSERT_NE(f["climber"], "dead") << "frame " << f["frame"];
    if (was != "hanging" && f["climber"] == "hanging") ++catches;
    was = f["climber"];
  }
  EXPECT_GE(catches, 2) << "a climb, not one fling";
  EXPECT_EQ(trace.back()["climber"], "hanging");
  EXPECT_EQ(trace.back()["rock"], top);
  // The top ends the climb: its panel offers Again, and the height is the climb's.
  EXPECT_EQ(trace.back()["top"], true);
  EXPECT_TRUE(hasButton(trace.back(), "Again"));
  EXPECT_GT(trace.back()["height"].get<float>(), 20);
  EXPECT_EQ(trace.back()["best"], trace.back()["height"]);
}

// Where a "Try again" tap lands: the button's centre on a 540 x 1080 screen, as the trace
// reports it (checked against the trace below).
constexpr hh::Vec2 kTryAgain{270, 170};

std::vector<ReplayCase> cases() {
  const Fling fallLeft{{270, 640}, {361, 692.5f}};
  return {
      // A full 150-pixel pull down and a little to the left: thrown up and a little to the right,
      // onto a rock high above.
      {"jump-catch.json", Plan{{Fling{{270, 640}, {218.5f, 499}}}, {}, 4.0}, "hanging", "main",
       [](const Center& start, const Center& end) {
         EXPECT_GT(end.y, start.y + 1) << "caught higher than it started";
         EXPECT_LE(std::abs(end.x), 5);
       },
       [](const Trace& trace) {
         // The dots show while the finger drags and are gone once it lets go.
         size_t shown = 0;
         for (const auto& f : trace) shown += f["preview"].empty() ? 0 : 1;
         EXPECT_GT(shown, 5u);
         EXPECT_TRUE(trace.back()["preview"].empty());
         EXPECT_FALSE(hasButton(trace.back(), "Try again"))
             << "a climber that hangs needs no way out";
       }},
      // Pulled 105 pixels up and to the right: thrown down and to the left, out of the band,
      // followed down by the fall camera, and offered a way on once the body lies still.
      {"jump-fall.json", Plan{{fallLeft}, {}, 9.0}, "dead", "fall",
       [](const Center&, const Center& end) {
         EXPECT_LT(end.x, -5) << "left the band on the left";
         EXPECT_LT(end.y, 1) << "lying on the ground";
       },
       triesAgainAtTheEnd},
      // The same fall, then a tap on "Try again": the scene comes back through the fade with the
      // climber on its start rock.
      {"jump-fall-retry.json", Plan{{fallLeft}, {Tap{kTryAgain, 7.5}}, 2.0}, "hanging", "main",
       [](const Center& start, const Center& end) {
         EXPECT_NEAR(end.x, start.x, 0.3f);
         EXPECT_NEAR(end.y, start.y, 0.3f);
       },
       [](const Trace& trace) {
         // The tap landed on the button as drawn, and the climber was dead before it.
         bool tappedOnButton = false, dead = false;
         for (const auto& f : trace) {
           dead = dead || f["climber"] == "dead";
           for (const auto& b : f["buttons"])
             if (b["label"] == "Try again" &&
                 std::abs(b["screen"][0].get<float>() - kTryAgain.x) < 100 &&
                 std::abs(b["screen"][1].get<float>() - kTryAgain.y) < 40)
               tappedOnButton = true;
         }
         EXPECT_TRUE(dead);
         EXPECT_TRUE(tappedOnButton) << "the button is where the tap goes";
         EXPECT_FALSE(hasButton(trace.back(), "Try again"));
       }},
      // A timid 62-pixel pull straight down: a small hop that the camera follows.
      {"jump-timid.json", Plan{{Fling{{270, 640}, {270, 577.5f}}}, {}, 6.0}, "hanging", "main",
       [](const Center&, const Center& end) { EXPECT_LE(std::abs(end.x), 5); }},
      // Aimed by the preview: the dots cross the next rock up from the start rock, and the fling
      // catches it.
      {"jump-preview-catch.json", Plan{{Fling{{270, 640}, {313.5f, 520}}}, {}, 4.0}, "hanging",
       "main", [](const Center& start, const Center& end) { EXPECT_GT(end.y, start.y + 1); },
       previewCatchesTheNextRock},
      // Thirteen flings up the wall, each pressed near the climber as it hangs and dragged for
      // 12 frames, aimed with the trace's rocks and centre: rock by rock to the top.
      {"jump-to-top.json",
       Plan{
           {Fling{{284, 733}, {264.5f, 679}}, Fling{{356, 733}, {384.5f, 634.5f}, 12, 6, 2.0},
            Fling{{375, 733}, {405.5f, 588.5f}, 12, 6, 2.0},
            Fling{{255, 733}, {224.5f, 611.5f}, 12, 6, 2.5},
            Fling{{391, 733}, {391, 630.5f}, 12, 6, 2.0}, Fling{{328, 733}, {334, 644}, 12, 6, 2.0},
            Fling{{271, 733}, {271.5f, 632}, 12, 6, 2.0},
            Fling{{391, 733}, {480, 659.5f}, 12, 6, 2.0}, Fling{{275, 733}, {245, 633}, 12, 6, 2.0},
            Fling{{398, 733}, {437.5f, 626.5f}, 12, 6, 2.0},
            Fling{{352, 733}, {339, 631}, 12, 6, 2.0}, Fling{{300, 733}, {256.5f, 588}, 12, 6, 2.0},
            Fling{{300, 733}, {279, 584.5f}, 12, 6, 2.0}},
           {},
           4.0},
       "hanging", "main",
       [](const Center& start, const Center& end) {
         EXPECT_GT(end.y, start.y + 20) << "most of the wall climbed";
       },
       climbsToTheTopRock},
  };
}

Center center(const std::string& line) {
  Center c;
  const std::string v = field(line, "center");
  EXPECT_EQ(std::sscanf(v.c_str(), "%f,%f,%f", &c.x, &c.y, &c.z), 3) << line;
  return c;
}

// Runs the binary headless in the jump scene and returns its closing line.
std::string runHeadless(const std::string& args, const std::string& tag) {
  const handhold::test::TempDir data("jump-e2e-" + tag);
  const std::string cmd =
      std::string(HANDHOLD_BINARY_DIR
                  "/handhold --headless --scene JumpPlay --seed 1 --data-dir ") +
      data.string() + " " + args + " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  EXPECT_NE(p, nullptr);
  if (!p) return "";
  std::string last;
  char buf[4096];
  while (std::fgets(buf, sizeof buf, p)) last = buf;
  EXPECT_EQ(pclose(p), 0) << cmd;
  return last;
}

class JumpReplays : public ::testing::TestWithParam<ReplayCase> {};

TEST_P(JumpReplays, PlanGivesTheStoredReplay) {
  const ReplayCase& c = GetParam();
  const handhold::test::TempDir dir("jump-replay");
  const fs::path tmp = dir / "replay.json";
  build(c.plan).save(tmp.string());
  const std::string built = readText(tmp.string());
  fs::remove(tmp);
  ASSERT_FALSE(built.empty());
  if (std::getenv("HANDHOLD_UPDATE_REPLAYS")) std::ofstream(replayPath(c.file)) << built;
  EXPECT_EQ(readText(replayPath(c.file)), built)
      << c.file << " is stale: rebuild with HANDHOLD_UPDATE_REPLAYS=1";
}

TEST_P(JumpReplays, HeadlessBinaryPlaysTheStoredReplay) {
  const ReplayCase& c = GetParam();
  // Where the climber hangs when the scene starts, before anyone touches the screen.
  const std::string first = runHeadless("--frames 1", c.file + "-start");
  SCOPED_TRACE("start: " + first);
  EXPECT_EQ(field(first, "climber"), "hanging")
      << "the scene starts with the climber on its start rock";
  EXPECT_EQ(field(first, "camera"), "main");
  const Center start = center(first);

  const handhold::test::TempDir traceDir("jump-trace");
  const fs::path tracePath = traceDir / c.file;
  const std::string last =
      runHeadless("--replay " + replayPath(c.file) + " --trace " + tracePath.string(), c.file);
  SCOPED_TRACE("end: " + last);
  Trace trace;
  {
    std::ifstream in(tracePath);
    for (std::string line; std::getline(in, line);) trace.push_back(nlohmann::json::parse(line));
  }
  fs::remove(tracePath);
  ASSERT_FALSE(trace.empty());
  // The camera never loses the climber: its centre is on screen in every frame, whichever camera
  // draws.
  int offScreen = 0;
  for (const auto& f : trace) {
    const float x = f["center_screen"][0], y = f["center_screen"][1];
    if (x < 0 || x > 540 || y < 0 || y > 1080) {
      if (offScreen++ == 0)
        ADD_FAILURE() << "centre off screen in frame " << f["frame"] << ": " << f.dump();
    }
  }
  EXPECT_EQ(offScreen, 0);
  c.traceCheck(trace);
  EXPECT_EQ(field(last, "scene"), "JumpPlay");
  EXPECT_EQ(field(last, "errors"), "0");
  EXPECT_EQ(field(last, "climber"), c.climber);
  EXPECT_EQ(field(last, "camera"), c.camera);
  c.check(start, center(last));
}

INSTANTIATE_TEST_SUITE_P(Flings, JumpReplays, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return replayTestName(info.param.file); });

}  // namespace
}  // namespace handhold::test
